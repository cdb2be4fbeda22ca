/*
 * Takes the camera from set-up to a delivered photo. make builds the session, startSession runs
 * it, and frames pass through detection and the tracker until an update asks for a capture. The
 * photo comes back through didFinishProcessingPhoto, which stops detection, reads the displayed
 * outline on the frame queue and leaves decoding to the photo queue. The tracker is touched only
 * in frame queue work and so has no lock. Queued work that needs the manager holds it weakly and
 * does nothing once it is gone.
 */
#include "capture/capture_session_manager.hpp"

#include "ardenlume/platform/recognition.hpp"
#include "capture/capture_session.hpp"
#include "capture/device_model.hpp"
#include "capture/outline_geometry.hpp"
#include "extensions/rectangle_detection.hpp"

namespace ardenlume {

using platform::CameraAuthorizationStatus;

CaptureSessionManager::CaptureSessionManager(std::shared_ptr<platform::Environment> environment,
                                             std::shared_ptr<platform::PreviewLayer> previewLayer,
                                             std::weak_ptr<RectangleDetectionDelegateProtocol> delegate)
    : environment_(std::move(environment)), previewLayer_(std::move(previewLayer)), delegate_(std::move(delegate)) {
  frameQueue_ = environment_->dispatcher->makeSerialQueue("video_ouput_queue");
  sessionQueue_ = environment_->dispatcher->makeSerialQueue("capture_session_queue");
  photoQueue_ = environment_->dispatcher->makeSerialQueue("photo_processing_queue");
}

std::shared_ptr<CaptureSessionManager> CaptureSessionManager::make(
    std::shared_ptr<platform::Environment> environment, std::shared_ptr<platform::PreviewLayer> previewLayer,
    std::weak_ptr<RectangleDetectionDelegateProtocol> delegate) {
  // The constructor makes its three queues from the dispatcher, so this check has to come first.
  if (!environment || !environment->dispatcher) return nullptr;
  std::shared_ptr<CaptureSessionManager> manager(
      new CaptureSessionManager(environment, std::move(previewLayer), std::move(delegate)));
  auto device = environment->camera ? backCameraDevice(*environment->camera, environment->device.modelIdentifier)
                                     : nullptr;
  if (!device) {
    // The delegate hears of this before make returns, from a manager that make then lets go of.
    manager->fail(CaptureFailureKind::inputDevice);
    return nullptr;
  }
  manager->session_ = environment->camera->makeSession();
  // configure hands out weak_from_this, which is empty until a shared_ptr owns the manager. That
  // is why it runs here and not in the constructor.
  manager->configured_ = manager->configure(device);
  return manager;
}

bool CaptureSessionManager::configure(const std::shared_ptr<platform::CameraDevice>& device) {
  // From here on the shared torch and focus calls act on this device, even if the rest of the
  // set-up fails.
  CaptureSession::current().device = device;
  session_->beginConfiguration();
  photoOutput_->setHighResolutionCaptureEnabled(true);
  photoOutput_->setMaxPhotoQualityPrioritization(platform::PhotoQualityPrioritization::quality);
  videoOutput_->setAlwaysDiscardsLateVideoFrames(true);
  videoOutput_->setPixelFormat(platform::PixelFormat::bgr24);  // what the detector reads, no conversion

  auto made = platform::DeviceInput::make(device);
  const auto input = made.ok() ? *made : nullptr;
  // The checks run left to right with the device lock last, so the lock is asked for only when the
  // input and both outputs fit.
  const bool usable = input && session_->canAddInput(input) && session_->canAddOutput(photoOutput_) &&
                      session_->canAddOutput(videoOutput_) && device->lockForConfiguration();
  if (usable) {
    device->setSubjectAreaChangeMonitoringEnabled(true);
    session_->addInput(input);
    session_->addOutput(photoOutput_);
    session_->addOutput(videoOutput_);
    if (session_->canSetSessionPreset(platform::SessionPreset::hd1920x1080)) {
      session_->setSessionPreset(platform::SessionPreset::hd1920x1080);
      if (photoOutput_->isLivePhotoCaptureSupported()) photoOutput_->setLivePhotoCaptureEnabled(true);
    }
    if (previewLayer_) {
      previewLayer_->setSession(session_);
      previewLayer_->setVideoGravity(platform::VideoGravity::resizeAspectFill);
    }
    // Delivery on the frame queue is what lets didOutputFrame use the tracker without a lock.
    videoOutput_->setSampleBufferDelegate(weak_from_this(), frameQueue_);
  } else {
    fail(CaptureFailureKind::inputDevice);
  }
  device->unlockForConfiguration();
  session_->commitConfiguration();
  return usable;
}

void CaptureSessionManager::startSession() {
  // A session that could not be set up would only show a dark screen.
  if (!configured_) {
    fail(CaptureFailureKind::inputDevice);
    return;
  }
  switch (environment_->camera->authorizationStatus()) {
    case CameraAuthorizationStatus::authorized: {
      // The block owns the session itself, so a start that is already queued can still run after
      // the manager is released.
      sessionQueue_->async([session = session_] { session->startRunning(); });
      isDetecting_.store(true);
      break;
    }
    case CameraAuthorizationStatus::notDetermined: {
      std::weak_ptr<CaptureSessionManager> weak = weak_from_this();
      // The answer passed in is ignored: startSession runs again on the main queue and reads the
      // status anew, so a refusal ends in the authorization failure.
      environment_->camera->requestAccess([weak, dispatcher = environment_->dispatcher](bool) {
        dispatcher->post([weak] {
          if (auto self = weak.lock()) self->startSession();
        });
      });
      break;
    }
    case CameraAuthorizationStatus::denied:
    case CameraAuthorizationStatus::restricted: fail(CaptureFailureKind::authorization); break;
  }
}

void CaptureSessionManager::stopSession() {
  if (!session_) return;
  sessionQueue_->async([session = session_] { session->stopRunning(); });
}

void CaptureSessionManager::didOutputFrame(const platform::VideoFrame& frame) {
  // Detection goes off when a photo arrives and comes back with startSession; frames in between
  // are dropped here.
  if (!isDetecting_.load() || !frame.image || frame.image->empty()) return;
  const Size size{static_cast<double>(frame.image->width()), static_cast<double>(frame.image->height())};
  std::optional<Quadrilateral> outline;
  if (environment_->rectangleDetector) {
    // The callback writes to a local by reference, so this relies on the request calling it before
    // perform returns.
    const auto request = makeRectangleDetectionRequest([&](std::optional<Quadrilateral> q) { outline = q; },
                                                       size.width, size.height);
    request.perform(*environment_->rectangleDetector, *frame.image);
  }
  // A frame without an outline is passed on too, so the tracker also learns of misses.
  handleFrameOutline(outline, size);
}

void CaptureSessionManager::handleFrameOutline(const std::optional<Quadrilateral>& outline, Size frameSize) {
  const auto& shared = CaptureSession::current();
  // Both switches are read anew for each frame, because the main queue may change them between
  // frames.
  const auto update = tracker_.handle(outline, frameSize, shared.isAutoScanEnabled.load(), shared.isEditing.load());
  report(update);
  if (update.capture) takePhoto();
}

void CaptureSessionManager::report(const DocumentOutlineTracker::Update& update) {
  if (!update.report) return;
  std::weak_ptr<CaptureSessionManager> weak = weak_from_this();
  // The update is copied into the block, and the delegate is looked up only when the block runs,
  // so one replaced or released in the meantime is respected.
  environment_->dispatcher->post([weak, update] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) delegate->didDetectQuad(*self, update.outline, update.frameSize);
  });
}

void CaptureSessionManager::takePhoto() {
  auto connection = photoOutput_->connection();
  if (!connection || !connection->isEnabled() || !connection->isActive()) {
    fail(CaptureFailureKind::capture);
    return;
  }
  CaptureSession::current().updateCaptureOrientation(*connection);
  platform::PhotoSettings settings;
  settings.highResolutionPhotoEnabled = true;
  settings.qualityPrioritization = platform::PhotoQualityPrioritization::quality;
  // The result comes back through didFinishProcessingPhoto. The connection must already have its
  // orientation by now.
  photoOutput_->capturePhoto(settings, weak_from_this());
}

void CaptureSessionManager::didFinishProcessingPhoto(const platform::CapturedPhoto& photo,
                                                     const std::optional<std::string>& error) {
  // An error returns before detection is switched off, so later frames are still handled.
  if (error) {
    fail(CaptureFailureKind::capture);
    return;
  }
  isDetecting_.store(false);
  if (auto delegate = delegate_.lock()) delegate->didStartCapturingPicture(*this);
  if (!photo.fileData) {
    // Even this small reset goes through the frame queue, since a frame may be using the tracker
    // at this moment.
    frameQueue_->async([weak = weak_from_this()] {
      if (auto self = weak.lock()) self->tracker_.resetPassCount();
    });
    fail(CaptureFailureKind::capture);
    return;
  }
  // The outline bookkeeping belongs to the frame queue: read it there, then
  // decode the photo in the background.
  frameQueue_->async([weak = weak_from_this(), photo] {
    auto self = weak.lock();
    if (!self) return;
    self->tracker_.resetPassCount();
    auto displayed = self->tracker_.displayed();
    // With detection off, new frames bring no more reports, so the outline on show is reported
    // once more from here.
    if (displayed) {
      DocumentOutlineTracker::Update again;
      again.report = true;
      again.outline = self->tracker_.show(*displayed);
      again.frameSize = displayed->imageSize;
      self->report(again);
    }
    // The outline travels as a copy, which keeps the photo queue away from the tracker.
    self->photoQueue_->async([weak, photo, displayed] {
      if (auto manager = weak.lock()) manager->deliverPhoto(photo, displayed);
    });
  });
}

void CaptureSessionManager::deliverPhoto(const platform::CapturedPhoto& photo,
                                         std::optional<RectangleDetectorResult> displayed) {
  CaptureSession::current().isEditing.store(true);
  std::weak_ptr<CaptureSessionManager> weak = weak_from_this();
  auto decoded = photo.fileData ? platform::Image::decode(*photo.fileData) : std::nullopt;
  if (!decoded) {
    // fail calls the delegate on whatever queue it runs on, so the photo queue has to hand this
    // over to the main queue.
    environment_->dispatcher->post([weak] {
      if (auto self = weak.lock()) self->fail(CaptureFailureKind::capture);
    });
    return;
  }
  auto picture = std::make_shared<const platform::Image>(decoded->withOrientation(photo.orientation));
  std::optional<Quadrilateral> quad;
  if (displayed) {
    const int turns = quarterTurns(photo.orientation);
    const Size stored{static_cast<double>(picture->width()), static_cast<double>(picture->height())};
    // An odd number of quarter turns swaps the sides: a picture of 4000 by 3000 with one turn is
    // 3000 by 4000 upright, and with two turns it stays 4000 by 3000.
    const Size upright = turns % 2 == 1 ? Size{stored.height, stored.width} : stored;
    // The flip uses the height of the frame because the outline is still in frame pixels at that
    // point; scaling to the photo comes after it.
    quad = outlineScaledToPhoto(flippedVertically(displayed->rectangle, displayed->imageSize.height),
                                displayed->imageSize, upright, turns);
  }
  // A photo taken with no outline on show is still delivered, with an empty quad.
  environment_->dispatcher->post([weak, picture, quad] {
    auto self = weak.lock();
    if (!self) return;
    if (auto delegate = self->delegate_.lock()) delegate->didCapturePicture(*self, picture, quad);
  });
}

void CaptureSessionManager::fail(CaptureFailureKind kind) {
  if (auto delegate = delegate_.lock()) delegate->captureSessionManager(*this, kind);
}

}  // namespace ardenlume
