/*
 * Builds a capture session around the back camera and the subclass's output, and keeps its state
 * in step with the application's. setupView queues the set-up on the serial session queue, and
 * startScanning queues its work behind it, so a start cannot overtake an unfinished set-up. Steps
 * that touch layers, flags or the failure hook are posted back to the main queue. The session's
 * own running reports drive isScanning_, which the background handler reads to decide whether to
 * pause.
 */
#include "capture/camera_session_view.hpp"

#include "ardenlume/view_extensions.hpp"
#include "capture/device_model.hpp"

namespace ardenlume {

using platform::CameraNotification;
using platform::VideoOrientation;

// Fields are initialised in the order of their declaration: captureSession reads the environment
// parameter before it is moved into environment_, and both queues are then made from environment_.
// Moving these fields in the class would break that. Without a camera the session is null, and the
// failure is reported later.
CameraSessionView::CameraSessionView(std::shared_ptr<platform::Environment> environment, Rect frame,
                                     std::shared_ptr<platform::CaptureOutput> output)
    : platform::View(frame),
      captureSession(environment->camera ? environment->camera->makeSession() : nullptr),
      environment_(std::move(environment)),
      output_(std::move(output)),
      videoProcessQueue_(environment_->dispatcher->makeSerialQueue("com.tavinest.videoProcessQueue")),
      sessionQueue_(environment_->dispatcher->makeSerialQueue("com.tavinest.cameraSession")) {}

CameraSessionView::~CameraSessionView() {
  backgroundObserver_.reset();
  foregroundObserver_.reset();
}

std::weak_ptr<CameraSessionView> CameraSessionView::weakSelf() {
  return std::static_pointer_cast<CameraSessionView>(shared_from_this());
}

// Kept out of the constructor because weakSelf needs an owning shared_ptr and the set-up ends in
// configureOutput, which is virtual.
void CameraSessionView::setupView() {
  backgroundColor = platform::Color::black();
  addCutoutView();
  sessionQueue_->async([weak = weakSelf()] {
    if (auto self = weak.lock()) self->setupCaptureSession();
  });
  if (!environment_->camera) return;
  auto& center = *environment_->camera->notifications();
  backgroundObserver_ = center.addObserver(CameraNotification::applicationDidEnterBackground, nullptr,
                                           [weak = weakSelf()] {
                                             if (auto self = weak.lock()) self->appDidEnterBackground();
                                           });
  foregroundObserver_ = center.addObserver(CameraNotification::applicationWillEnterForeground, nullptr,
                                           [weak = weakSelf()] {
                                             if (auto self = weak.lock()) self->appWillEnterForeground();
                                           });
}

void CameraSessionView::addCutoutView() {
  addSubview(cutoutView);
  fillSuperview(*cutoutView);
  cutoutView->setFrame(bounds());
}

// Runs on the session queue. The first step that fails reports it and ends the set-up, so
// configureOutput is reached only once both the input and the output have joined.
void CameraSessionView::setupCaptureSession() {
  if (!captureSession) return reportFailure();
  captureSession->setSessionPreset(platform::SessionPreset::hd1920x1080);
  auto device = backCameraDevice(*environment_->camera, environment_->device.modelIdentifier);
  if (!device) return reportFailure();
  auto made = platform::DeviceInput::make(device);
  if (!made.ok()) return reportFailure();
  const auto input = *made;
  // The flag belongs to the main queue, so the report is posted there. It therefore lags slightly
  // behind the session itself.
  observer_ = captureSession->observeRunning([weak = weakSelf(), dispatcher = environment_->dispatcher](bool running) {
    dispatcher->post([weak, running] {
      if (auto self = weak.lock()) self->isScanning_ = running;
    });
  });
  if (!captureSession->canAddInput(input)) return reportFailure();
  captureSession->addInput(input);
  if (!captureSession->canAddOutput(output_)) return reportFailure();
  captureSession->addOutput(output_);
  configureOutput();
  // The preview layer joins the view on the main queue, at index 0 so that it lies beneath the
  // cut-out overlay.
  environment_->dispatcher->post([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    self->videoPreviewLayer->setSession(self->captureSession);
    self->videoPreviewLayer->setVideoGravity(platform::VideoGravity::resizeAspectFill);
    self->layer()->insertSublayer(self->videoPreviewLayer, 0);
    self->updateOrientation();
  });
}

void CameraSessionView::layoutSubviews() {
  cutoutView->setFrame(bounds());
  cutoutView->layoutIfNeeded();
  cutoutView->displayIfNeeded();
  updateOrientation();
}

// Either connection may be missing, for instance before the session is set up, and is then
// skipped; the picture's frame is still fitted. Later calls from layout and from startScanning
// make up for it.
void CameraSessionView::updateOrientation() {
  if (auto connection = output_->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
  if (auto connection = videoPreviewLayer->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
  videoPreviewLayer->frame = bounds();
}

void CameraSessionView::startScanning() {
  // Checked on the session queue, so a set-up still under way is waited for.
  sessionQueue_->async([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    // A set-up that failed before adding its input leaves the list empty, so each start attempt
    // reports the failure again.
    if (!self->captureSession || self->captureSession->inputs().empty()) return self->reportFailure();
    self->captureSession->startRunning();
    self->environment_->dispatcher->post([weak] {
      if (auto view = weak.lock()) view->updateOrientation();
    });
  });
}

void CameraSessionView::stopSession() {
  if (captureSession) captureSession->stopRunning();
}

void CameraSessionView::reportFailure() {
  environment_->dispatcher->post([weak = weakSelf()] {
    if (auto self = weak.lock()) self->didFail();
  });
}

void CameraSessionView::appDidEnterBackground() {
  // A session that was not running is not marked as paused, so coming back to the foreground does
  // not start a camera that had been stopped on purpose.
  if (!isScanning_) return;
  // A separate flag is needed because stopping the session turns isScanning_ false, which would
  // lose the fact that it has to resume.
  isScanningPaused_ = true;
  stopSession();
}

void CameraSessionView::appWillEnterForeground() {
  if (!isScanningPaused_) return;
  // Cleared before the restart so that one pause leads to one resume.
  isScanningPaused_ = false;
  startScanning();
}

}  // namespace ardenlume
