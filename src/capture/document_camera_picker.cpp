/*
 * Embeds a camera screen and passes its photo or its failure on to the picker delegate.
 * startScanning swaps in a new screen with auto-capture off. The first outline from that screen
 * arms a delay, and when it ends auto-capture goes on, provided the same screen is still embedded.
 */
#include "capture/document_camera_picker.hpp"

#include "ardenlume/platform/environment.hpp"
#include "extensions/delay.hpp"

namespace ardenlume {

DocumentCameraPicker::DocumentCameraPicker(std::shared_ptr<platform::Environment> environment)
    : DismissableViewController(std::move(environment)) {}

std::weak_ptr<DocumentCameraPicker> DocumentCameraPicker::weakSelf() {
  // shared_from_this returns a base type, hence the cast. It needs a shared_ptr owner, so this
  // cannot be used in the constructor.
  return std::static_pointer_cast<DocumentCameraPicker>(shared_from_this());
}

void DocumentCameraPicker::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  cameraView = std::make_shared<platform::View>(root->bounds());
  cameraView->identifier = "cameraView";
  cameraView->autoresizingMask = platform::flexibleWidth | platform::flexibleHeight;
  root->addSubview(cameraView);
  gifImageView = std::make_shared<platform::ImageView>();
  gifImageView->identifier = "gifImageView";
  gifImageView->contentMode = platform::ContentMode::scaleAspectFit;
  gifImageView->translatesAutoresizingMaskIntoConstraints = false;
  // Added after the camera view, so the hint is drawn on top of the live picture.
  root->addSubview(gifImageView);
  platform::activateConstraints({
      gifImageView->centerXAnchor().constraint(root->centerXAnchor()),
      gifImageView->safeAreaBottomAnchor().constraint(root->safeAreaBottomAnchor(), -40),
      gifImageView->widthAnchor().constraint(120),
      gifImageView->heightAnchor().constraint(120),
  });
}

void DocumentCameraPicker::configureView() {
  DismissableViewController::configureView();
  setGif(gifImageView, animationGif_, environment());
}

void DocumentCameraPicker::setAnimationGif(std::optional<Gif> gif) {
  // Stored before the view is loaded, so configureView finds the new animation whenever it runs;
  // the last line serves a view that was loaded earlier.
  animationGif_ = std::move(gif);
  loadViewIfNeeded();
  setGif(gifImageView, animationGif_, environment());
}

void DocumentCameraPicker::startScanning() {
  // cameraView is made in loadView, and its bounds are needed below.
  loadViewIfNeeded();
  if (controller_) {
    // The old screen leaves in UIKit's containment order: it is told first, then its view goes,
    // then the link to the parent.
    controller_->willMove(nullptr);
    controller_->view()->removeFromSuperview();
    controller_->removeFromParent();
  }
  controller_ = std::make_shared<CameraScannerViewController>(environment());
  controller_->delegate = weakSelf();
  // The outline handler returns early while auto-capture is on, so a screen that started with it
  // on would never arm the delay.
  controller_->setAutoScanEnabled(false);
  controller_->view()->setFrame(cameraView->bounds());
  controller_->willMove(shared_from_this());
  cameraView->addSubview(controller_->view());
  addChild(controller_);
  controller_->didMove(shared_from_this());
  // Lets the first outline of the new screen arm a delay again.
  isDetectedFirstRect_ = false;
}

void DocumentCameraPicker::enableAutoScan() {
  if (controller_) controller_->setAutoScanEnabled(true);
}

void DocumentCameraPicker::captureScannerViewControllerDidFail(CameraScannerViewController&) {
  if (auto delegate = pickerDelegate.lock()) delegate->didFailWithError(*this, ArdenlumeError::cameraAccessFailed());
}

void DocumentCameraPicker::captureScannerViewController(CameraScannerViewController&, platform::ImagePtr image,
                                                        std::optional<Quadrilateral> quad) {
  if (auto delegate = pickerDelegate.lock()) delegate->didPickImage(*this, std::move(image), quad);
}

void DocumentCameraPicker::captureScannerViewController(CameraScannerViewController& reporter,
                                                        std::optional<Quadrilateral>, Size) {
  if (reporter.isAutoScanEnabled() || isDetectedFirstRect_) return;
  isDetectedFirstRect_ = true;
  // The timer belongs to this camera screen: a rescan before it fires builds
  // a new screen, which arms its own.
  std::weak_ptr<CameraScannerViewController> armed =
      std::static_pointer_cast<CameraScannerViewController>(reporter.shared_from_this());
  autoScanArming_ = delay(*environment()->dispatcher, kAutoScanDelay, std::nullopt, [weak = weakSelf(), armed] {
    auto self = weak.lock();
    auto screen = armed.lock();
    // If a rescan comes 1.5 seconds after arming, controller_ is already another screen when the
    // old delay ends at 2 seconds, and auto-capture stays off for the new one.
    if (self && screen && self->controller_ == screen) self->enableAutoScan();
  });
}

}  // namespace ardenlume
