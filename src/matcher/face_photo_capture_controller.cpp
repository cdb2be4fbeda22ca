/*
 * Takes a selfie photo from tap to report. Once setupCamera() has prepared the camera and enabled
 * the button, a tap runs capturePhoto(), handlePhoto() and handleCrop() in turn, ending in a
 * reported capture or failure. The camera and button callbacks hold the screen weakly, so they do
 * not keep it alive.
 */
#include "matcher/face_photo_capture_controller.hpp"

#include "ardenlume/platform/recognition.hpp"
#include "capture/camera_corner_view.hpp"
#include "extensions/image_helpers.hpp"

namespace ardenlume {
namespace {

// Needs a screen already owned by a shared_ptr, so it cannot be used from the constructor.
std::weak_ptr<FacePhotoCaptureController> weakScreen(FacePhotoCaptureController& screen) {
  return std::static_pointer_cast<FacePhotoCaptureController>(screen.shared_from_this());
}

}  // namespace

void FacePhotoCaptureController::viewDidLoad() {
  auto weakSelf = weakScreen(*this);
  BioMetricCaptureController::viewDidLoad();
  cameraButton->tintColor = platform::Color::black();
  cameraButton->addTarget(platform::ControlEvent::touchUpInside, [weakSelf] {
    if (auto self = weakSelf.lock()) self->didTapOnTakePhotoButton();
  });
}

void FacePhotoCaptureController::setupCamera() {
  cameraConfig = std::make_shared<CameraConfiguration>(environment());
  cameraConfig->outputType = CameraConfiguration::OutputType::photo;
  auto weakSelf = weakScreen(*this);
  cameraConfig->prepare([weakSelf](std::optional<CameraFailure> failure) {
    auto self = weakSelf.lock();
    if (!self) return;
    // A failure does not end the set-up of the screen: the button is still enabled, and a tap
    // without a running session reports the failure again through handlePhoto(nullptr).
    if (failure) self->reportFailure(ArdenlumeError::cameraAccessFailed());
    self->cameraButton->isEnabled = true;
    self->cameraButton->alpha = 1;
    (void)self->cameraConfig->displayPreview(self->previewImageView);  // no preview is no reason to stop
  });
}

void FacePhotoCaptureController::capturePhoto() {
  auto weakSelf = weakScreen(*this);
  if (cameraConfig && cameraConfig->isSessionRunning() && cameraConfig->photoOutput) {
    // Set before the capture is requested, so that the result finds its handler.
    cameraConfig->photoCaptureCompletionBlock = [weakSelf](platform::ImagePtr image, std::optional<CameraFailure>) {
      if (auto self = weakSelf.lock()) self->handlePhoto(image);
    };
    cameraConfig->photoOutput->capturePhoto(platform::PhotoSettings{}, cameraConfig);
    return;
  }
  handlePhoto(nullptr);
}

void FacePhotoCaptureController::handlePhoto(const platform::ImagePtr& image) {
  if (!image) {
    reportFailure(ArdenlumeError::cameraAccessFailed());
    return;
  }
  auto detector = environment()->faceDetector;
  if (!detector) {
    handleCrop({FaceCropResult::Kind::failure, {}, "no face detector"}, image);
    return;
  }
  // Capturing `this` and `image` by reference holds here because crop() answers before it returns.
  FaceCropper(image).crop(*detector, [this, &image](const FaceCropResult& result) { handleCrop(result, image); });
}

void FacePhotoCaptureController::handleCrop(const FaceCropResult& result, const platform::ImagePtr& photo) {
  if (result.kind != FaceCropResult::Kind::success || result.faces.empty()) {
    // The camera keeps running: the user may try again.
    reportFailure(ArdenlumeError::faceNotFound());
    return;
  }
  cameraButton->setHidden(true);
  cornerRectView->setHidden(true);
  cameraConfig->stopSession();
  // Only the first face in the detector's order is sent, together with the uncropped photo.
  const auto face = compressedToMegabytes(result.faces.front(), 1);
  reportCapture(platform::jpegBase64(face).value_or(std::string()), photo);
}

}  // namespace ardenlume
