/*
 * Connects the capture session manager to the screen and passes its results on to the owner.
 * viewDidLoad builds the layers and the manager, viewWillAppear starts the session and
 * viewWillDisappear stops it. Detected quads go to the owner and then, converted to view
 * coordinates, to the outline; pictures and failures go to the owner alone. The auto-scan and
 * editing flags, the torch and the focus belong to CaptureSession::current(), so changes made here
 * outlast this object. Delayed and observer callbacks hold the screen weakly and do nothing once
 * it is gone.
 */
#include "capture/camera_scanner_view_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/ui.hpp"
#include "capture/capture_session.hpp"
#include "capture/outline_geometry.hpp"

namespace ardenlume {

using platform::CameraNotification;
using platform::Color;

namespace {
constexpr double kFocusFadeDelay = 1.0;
constexpr double kFocusFadeDuration = 0.3;
}  // namespace

// The flag starts from the shared session's value, so a new screen takes over the last stored
// choice.
CameraScannerViewController::CameraScannerViewController(std::shared_ptr<platform::Environment> environment)
    : platform::ViewController(std::move(environment)),
      isAutoScanEnabled_(CaptureSession::current().isAutoScanEnabled.load()) {}

CameraScannerViewController::~CameraScannerViewController() = default;

// Works only while a shared_ptr owns the screen, so it must not be called from the constructor;
// that is why the manager and the observer are set up in viewDidLoad.
std::weak_ptr<CameraScannerViewController> CameraScannerViewController::weakSelf() {
  return std::static_pointer_cast<CameraScannerViewController>(shared_from_this());
}

void CameraScannerViewController::setAutoScanEnabled(bool enabled) {
  isAutoScanEnabled_ = enabled;
  CaptureSession::current().isAutoScanEnabled.store(enabled);
}

void CameraScannerViewController::viewDidLoad() {
  const auto& root = view();
  root->backgroundColor = Color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
  // Added before the outline view so that the outline lies above the picture.
  root->layer()->addSublayer(previewLayer_);

  quadView_->translatesAutoresizingMaskIntoConstraints = false;
  quadView_->editable = false;
  root->addSubview(quadView_);
  platform::activateConstraints({
      quadView_->topAnchor().constraint(root->topAnchor()),
      quadView_->bottomAnchor().constraint(root->bottomAnchor()),
      quadView_->trailingAnchor().constraint(root->trailingAnchor()),
      quadView_->leadingAnchor().constraint(root->leadingAnchor()),
  });
  quadView_->setFrame(root->bounds());

  // The manager may be null. The screen then stays up without a session, which is why later uses
  // test the pointer first.
  manager_ = CaptureSessionManager::make(environment(), previewLayer_);
  if (manager_) {
    manager_->setDelegate(weakSelf());
  } else {
    reportCameraFailure();
  }

  if (environment()->camera) {
    subjectAreaObserver_ = environment()->camera->notifications()->addObserver(
        CameraNotification::subjectAreaDidChange, CaptureSession::current().device.get(), [weak = weakSelf()] {
          if (auto self = weak.lock()) self->subjectAreaDidChange();
        });
  }
}

void CameraScannerViewController::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  CaptureSession::current().isEditing.store(false);
  // Clears the outline left from the last appearance, before new detections come in.
  quadView_->removeQuadrilateral();
  if (manager_) manager_->startSession();
  if (environment()->ui) environment()->ui->setIdleTimerDisabled(true);
}

void CameraScannerViewController::viewDidLayoutSubviews() {
  platform::ViewController::viewDidLayoutSubviews();
  previewLayer_->frame = view()->bounds();
  quadView_->setFrame(view()->bounds());
}

void CameraScannerViewController::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  if (environment()->ui) environment()->ui->setIdleTimerDisabled(false);
  if (manager_) manager_->stopSession();
  auto& shared = CaptureSession::current();
  // The torch is switched only if it is on, and the flag takes the state that the switch reports
  // instead of assuming that the light went out.
  if (shared.device && shared.device->torchMode() == platform::TorchMode::on) {
    flashEnabled_ = shared.switchTorch() == FlashState::on;
  }
}

void CameraScannerViewController::touchesBegan(Point location) {
  const Point devicePoint = previewLayer_->captureDevicePointOfInterest(location);
  // A second tap replaces the first square, so at most one is on screen.
  if (focusRectangle_) focusRectangle_->removeFromSuperview();
  focusRectangle_ = std::make_shared<platform::View>(focusSquare(location));
  focusRectangle_->backgroundColor = Color::clear();
  focusRectangle_->layer()->borderColor = Color::white();
  focusRectangle_->layer()->borderWidth = 2;
  view()->addSubview(focusRectangle_);
  if (!CaptureSession::current().focusOnDevicePoint(devicePoint)) reportCameraFailure();
}

void CameraScannerViewController::subjectAreaDidChange() {
  if (!CaptureSession::current().restoreContinuousFocus()) {
    reportCameraFailure();
    return;
  }
  if (!focusRectangle_) return;
  // The fade is tied to the square shown now, not to whichever is current later. A tap during the
  // wait puts up a new square, and this fade leaves that one alone.
  std::weak_ptr<platform::View> square = focusRectangle_;
  auto dispatcher = environment()->dispatcher;
  focusFade_ = dispatcher->postAfter(kFocusFadeDelay, [weak = weakSelf(), square, dispatcher] {
    auto self = weak.lock();
    auto shown = square.lock();
    if (!self || !shown) return;
    platform::BasicAnimation fade;
    fade.keyPath = "opacity";
    fade.fromValue = 1;
    fade.toValue = 0;
    fade.duration = kFocusFadeDuration;
    shown->layer()->addAnimation(fade);
    // Removal waits for the fade to finish: the square begins to fade 1 second after the change
    // and is taken away at about 1.3 seconds.
    self->focusFade_ = dispatcher->postAfter(kFocusFadeDuration, [weak, square] {
      auto owner = weak.lock();
      auto faded = square.lock();
      if (!owner || !faded) return;
      faded->removeFromSuperview();
      // A tap during the fade has already stored another square, which must not be cleared here.
      if (owner->focusRectangle_ == faded) owner->focusRectangle_.reset();
    });
  });
}

void CameraScannerViewController::captureSessionManager(CaptureSessionManager&, CaptureFailureKind) {
  reportCameraFailure();
}

void CameraScannerViewController::reportCameraFailure() {
  // Posting lets a failure found inside viewDidLoad reach the owner after that call has returned.
  // The owner is looked up on delivery, so a delegate set in the meantime still hears of it.
  environment()->dispatcher->post([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    if (auto owner = self->delegate.lock()) owner->captureScannerViewControllerDidFail(*self);
  });
}

// The session stops as soon as a capture begins, and in this class only viewWillAppear starts it
// again.
void CameraScannerViewController::didStartCapturingPicture(CaptureSessionManager& manager) { manager.stopSession(); }

void CameraScannerViewController::didCapturePicture(CaptureSessionManager&, platform::ImagePtr picture,
                                                    std::optional<Quadrilateral> quad) {
  if (auto owner = delegate.lock()) owner->captureScannerViewController(*this, std::move(picture), quad);
}

void CameraScannerViewController::didDetectQuad(CaptureSessionManager&, std::optional<Quadrilateral> quad,
                                                Size imageSize) {
  // The owner is told even when no quad was found, so it can tell that the card has left the
  // picture.
  if (auto owner = delegate.lock()) owner->captureScannerViewController(*this, quad, imageSize);
  if (!quad) {
    quadView_->removeQuadrilateral();
    return;
  }
  // The quad is given in the coordinates of an image of imageSize and has to be mapped to the
  // view's bounds before drawing.
  quadView_->drawQuadrilateral(outlineInView(*quad, imageSize, view()->bounds().size()), true);
}

}  // namespace ardenlume
