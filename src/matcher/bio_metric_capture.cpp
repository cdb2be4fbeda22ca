/*
 * Lays out the face capture screen and passes its outcome to captureDelegate. loadView() builds
 * the preview, corner frame and capture button; viewDidLoad() then adjusts them and, when
 * showPopup is set, goes through the guidelines to setupCamera(). Captures and failures are both
 * posted to the dispatcher, so the delegate is not called from within a camera callback.
 */
#include "matcher/bio_metric_capture.hpp"

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_controller_extensions.hpp"
#include "capture/camera_corner_view.hpp"

namespace ardenlume {

BioMetricCaptureController::BioMetricCaptureController(std::shared_ptr<platform::Environment> environment)
    : DismissableViewController(std::move(environment)) {}

void BioMetricCaptureController::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  // Added first so that the corner frame and the button are drawn above the picture.
  previewImageView = std::make_shared<platform::View>();
  previewImageView->identifier = "previewImageView";
  previewImageView->setFrame(root->bounds());
  previewImageView->autoresizingMask = platform::flexibleWidth | platform::flexibleHeight;
  root->addSubview(previewImageView);

  cornerRectView = std::make_shared<CameraCornerView>();
  cornerRectView->identifier = "cornerRectView";
  cornerRectView->translatesAutoresizingMaskIntoConstraints = false;
  root->addSubview(cornerRectView);
  platform::activateConstraints({cornerRectView->centerXAnchor().constraint(root->centerXAnchor()),
                                 cornerRectView->centerYAnchor().constraint(root->centerYAnchor()),
                                 cornerRectView->widthAnchor().constraint(280.0),
                                 cornerRectView->heightAnchor().constraint(360.0)});

  cameraButton = CaptureButton::make();
  cameraButton->identifier = "cameraButton";
  cameraButton->translatesAutoresizingMaskIntoConstraints = false;
  root->addSubview(cameraButton);
  cameraButton->centerXAnchor().constraint(root->centerXAnchor())->activate();
  // Measured from the button's bottom to the safe area's, so a larger constant moves the button
  // up. It is kept as a member because viewDidLoad() raises it from 22 to 64 when the logo is
  // shown.
  captureButtonBottomConstraint = root->safeAreaBottomAnchor().constraint(cameraButton->bottomAnchor(), 22);
  captureButtonBottomConstraint->activate();
}

void BioMetricCaptureController::viewDidLoad() {
  DismissableViewController::viewDidLoad();
  // The camera is not set up yet, so the button starts disabled and dimmed.
  cameraButton->isEnabled = false;
  cameraButton->alpha = 0.5;
  if (showPopup) showGuidelinesThenSetupCamera();
  captureButtonBottomConstraint->constant = ArdenlumeConfiguration().showLogo ? 64 : 22;
  logoView()->setTextColor(platform::Color::white());
}

// setupCamera() runs at once when guidelines are off, otherwise only after OK. The alert holds the
// screen weakly, so a tap after it is gone does nothing.
void BioMetricCaptureController::showGuidelinesThenSetupCamera() {
  if (!ArdenlumeConfiguration().showGuidelines) {
    setupCamera();
    return;
  }
  std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
  showAlert(*this, kGuidelinesTitle, kGuidelinesText, "OK", [weakSelf](const platform::AlertAction&) {
    if (auto self = std::static_pointer_cast<BioMetricCaptureController>(weakSelf.lock())) self->setupCamera();
  });
}

void BioMetricCaptureController::reportFailure(const ArdenlumeError& error) {
  // Camera callbacks may come from any thread; the flow hears on the main loop.
  environment()->dispatcher->post([delegate = captureDelegate, error] {
    if (auto target = delegate.lock()) target->didFailCapture(error);
  });
}

// The task takes the media and image with it and holds the delegate weakly instead of this screen,
// so it can still run after the screen is destroyed.
void BioMetricCaptureController::reportCapture(std::string media, platform::ImagePtr image) {
  environment()->dispatcher->post([delegate = captureDelegate, media = std::move(media), image = std::move(image)] {
    if (auto target = delegate.lock()) target->didCaptureFace(media, image);
  });
}

}  // namespace ardenlume
