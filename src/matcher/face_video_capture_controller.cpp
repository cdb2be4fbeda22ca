/*
 * Records a selfie clip and reports it as base64 text. A tap starts or stops the recording, and
 * the finished file goes through handleRecording() to processRecordedVideo(), which sends a small
 * clip as it is and passes a larger one through the compressor first. isVideoRecording decides
 * what a tap does and how the button looks. Clip files are temporary: they are removed once read,
 * or when compression yields nothing.
 */
#include "matcher/face_video_capture_controller.hpp"

#include <charconv>

#include "ardenlume/color_extensions.hpp"
#include "ardenlume/platform/bundle.hpp"
#include "capture/camera_corner_view.hpp"
#include "logging/log.hpp"
#include "matcher/video_files.hpp"

namespace ardenlume {
namespace {

// Needs a screen already owned by a shared_ptr, so neither the constructor nor the destructor can
// use it.
std::weak_ptr<FaceVideoCaptureController> weakScreen(FaceVideoCaptureController& screen) {
  return std::static_pointer_cast<FaceVideoCaptureController>(screen.shared_from_this());
}

// The shortest decimal text that reads back as `value`.
std::string decimalText(double value) {
  // The shortest form of a double takes at most 24 characters, so 32 always suffice and the error
  // code of to_chars needs no check.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof(text), value).ptr;
  return std::string(text, end);
}

}  // namespace

// compressing_ still holds the source path only if no final outcome has arrived. After a finished
// run it is empty, because the outcome handler has already dealt with the file.
FaceVideoCaptureController::~FaceVideoCaptureController() {
  if (!compression) return;
  compression.reset();  // removes its partial output and reports nothing
  if (compressing_) removeFileIfExists(*environment()->files, *compressing_);
}

void FaceVideoCaptureController::viewDidLoad() {
  auto weakSelf = weakScreen(*this);
  BioMetricCaptureController::viewDidLoad();
  cameraButton->addTarget(platform::ControlEvent::touchUpInside, [weakSelf] {
    if (auto self = weakSelf.lock()) self->didTapOnTakePhotoButton();
  });
  // Without a camera in the environment there is nothing to observe, and the screen loads without
  // these two notifications.
  if (const auto& cameras = environment()->camera) {
    const auto& center = cameras->notifications();
    backgroundObservation_ =
        center->addObserver(platform::CameraNotification::applicationDidEnterBackground, nullptr, [weakSelf] {
          if (auto self = weakSelf.lock()) self->appMovedToBackground();
        });
    foregroundObservation_ =
        center->addObserver(platform::CameraNotification::applicationWillEnterForeground, nullptr, [weakSelf] {
          if (auto self = weakSelf.lock()) self->appCameToForeground();
        });
  }
}

void FaceVideoCaptureController::appCameToForeground() { Log::info("app enters foreground"); }

// Uses the button and the corner marks without a null check, so both must exist before
// setupCamera() or a recording calls it.
void FaceVideoCaptureController::updateButtonLook() {
  if (isVideoRecording) {
    cameraButton->backgroundColor = appTintColor();
    cameraButton->tintColor = platform::Color::white();
    cornerRectView->startAnimating(cornerRectView->frame());
  } else {
    cameraButton->backgroundColor = platform::Color::white();
    cameraButton->tintColor = appTintColor();
  }
}

void FaceVideoCaptureController::setupCamera() {
  cameraConfig = std::make_shared<CameraConfiguration>(environment());
  isVideoRecording = false;
  updateButtonLook();
  cameraConfig->outputType = CameraConfiguration::OutputType::video;
  auto weakSelf = weakScreen(*this);
  cameraConfig->prepare([weakSelf](std::optional<CameraFailure> failure) {
    auto self = weakSelf.lock();
    if (!self) return;
    // The failure is only logged and the button is still enabled. The user hears of it on tapping:
    // startRecording() then answers without a file and handleRecording() reports it.
    if (failure) Log::error(failure->localizedDescription());
    (void)self->cameraConfig->displayPreview(self->previewImageView);  // no preview is no reason to stop
    self->cameraButton->setImage(self->bundle().image("videocam"), platform::ControlState::normal,
                                 platform::ImageRenderingMode::alwaysOriginal);
    self->cameraButton->isEnabled = true;
    self->cameraButton->alpha = 1;
  });
}

// Only asks the output to stop. The clip arrives later through the completion given to
// startRecording(), the same way as when the timer ends the recording. Clearing the flag first
// makes a second call do nothing.
void FaceVideoCaptureController::stopVideoRecording() {
  if (!isVideoRecording) return;
  isVideoRecording = false;
  updateButtonLook();
  if (cameraConfig && cameraConfig->isSessionRunning() && cameraConfig->videoOutput) {
    cameraConfig->videoOutput->stopRecording();
  } else {
    Log::error(cameraFailure(CameraControllerError::captureSessionIsMissing).localizedDescription());
  }
}

// A second tap during the recording ends it early; without one, CameraConfiguration's timer ends
// it after kRecordingSeconds.
void FaceVideoCaptureController::toggleVideoRecording() {
  if (isVideoRecording) {
    stopVideoRecording();
    return;
  }
  isVideoRecording = true;
  updateButtonLook();
  if (!cameraConfig) {
    handleRecording(std::nullopt);
    return;
  }
  auto weakSelf = weakScreen(*this);
  // The failure's details are dropped, since handleRecording() goes by the missing file alone.
  cameraConfig->startRecording([weakSelf](std::optional<std::filesystem::path> file, std::optional<CameraFailure>) {
    if (auto self = weakSelf.lock()) self->handleRecording(file);
  });
}

// An empty `file` stands for every way of getting no clip: no camera configuration, no running
// session or a failed recording. cameraConfig can be used unchecked further down because a file
// comes only from its recording.
void FaceVideoCaptureController::handleRecording(const std::optional<std::filesystem::path>& file) {
  if (!file) {
    reportFailure(ArdenlumeError::cameraAccessFailed());
    return;
  }
  cameraConfig->stopSession();
  isVideoRecording = false;
  updateButtonLook();
  processRecordedVideo(*file);
}

// Stops the session and resets the button itself, so it does not rely on handleRecording() having
// done so, and it accepts a null cameraConfig.
void FaceVideoCaptureController::processRecordedVideo(const std::filesystem::path& file) {
  if (cameraConfig) cameraConfig->stopSession();
  isVideoRecording = false;
  updateButtonLook();
  cameraButton->setHidden(true);
  const double size = fileSizeInMB(file);
  // The comparison is strict, so a file exactly at the threshold is compressed.
  if (size < kCompressionThresholdMB) {
    Log::debug("Video file Size: " + decimalText(size));
    sendFile(file);
    return;
  }
  compress(file);
}

void FaceVideoCaptureController::sendFile(const std::filesystem::path& file) {
  const auto& files = *environment()->files;
  auto bytes = files.readFile(file);
  // Removed before the read is checked, so the file is gone whether or not it could be read. This
  // serves both the original clip and a compressed one.
  removeFileIfExists(files, file);
  if (!bytes) {
    reportFailure(ArdenlumeError::cameraAccessFailed());
    return;
  }
  reportCapture(platform::base64Encode(*bytes), nullptr);
}

void FaceVideoCaptureController::compress(const std::filesystem::path& file) {
  const auto& files = environment()->files;
  auto compressor = environment()->videoCompressor;
  if (!compressor) {
    Log::error("no video compressor on this platform");
    removeFileIfExists(*files, file);
    return;
  }
  const auto destination = tempVideoURL(*files);
  platform::VideoCompressionSettings settings;
  settings.quality = platform::VideoQuality::veryHigh;
  settings.isMinBitRateCheckEnabled = false;
  settings.minimumBitRate = 2'000'000;
  settings.keepOriginalResolution = true;
  settings.frameSize = {640, 360};
  auto weakSelf = weakScreen(*this);
  // Set before the call, because a final outcome clears it; setting it afterwards could bring back
  // a path already dealt with.
  compressing_ = file;
  // The outcome handler keeps its own copies of `files` and both paths, so it can clean up after
  // the screen is gone.
  compression = compressor->compress(
      file, destination, settings,
      [](const platform::CompressionProgress& progress) { Log::debug(std::to_string(progress.completedUnitCount)); },
      [weakSelf, files, file, destination](const platform::CompressionOutcome& outcome) {
        using Kind = platform::CompressionOutcome::Kind;
        // Any outcome but `started` is final. The branches below now take care of the source file,
        // so the destructor no longer has to.
        if (outcome.kind != Kind::started) {
          if (auto self = weakSelf.lock()) self->compressing_.reset();
        }
        switch (outcome.kind) {
          case Kind::started:
            Log::debug("************* Compression Started *************");
            return;
          // Failure and cancellation break out to the shared clean-up after the switch; the other
          // two outcomes return from within it.
          case Kind::failure:
            Log::error(outcome.title);
            break;
          case Kind::cancelled:
            Log::info("Compression Cancelled");
            break;
          case Kind::success: {
            // Both sizes are read here because the source is deleted next and sendFile() deletes
            // the compressed file.
            Log::debug("Video file Size: " + decimalText(fileSizeInMB(file)));
            Log::debug("Video file size after compression: " + decimalText(fileSizeInMB(outcome.destination)));
            removeFileIfExists(*files, file);
            // With the screen alive, sendFile() reads the compressed clip and removes it. Without
            // the screen nothing would read it, so it is deleted directly.
            if (auto self = weakSelf.lock()) {
              self->sendFile(outcome.destination);
            } else {
              removeFileIfExists(*files, outcome.destination);
            }
            return;
          }
        }
        // No clip leaves this screen: nothing stays on disk either. The
        // screen waits without its button; the user can still dismiss.
        removeFileIfExists(*files, file);
        removeFileIfExists(*files, destination);
      });
}

}  // namespace ardenlume
