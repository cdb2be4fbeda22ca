#pragma once
// The selfie video screen: a clip of about one second from the front camera,
// compressed when it is 2 MB or larger, handed to the flow as base64 text.
// Neither the recording nor its compressed copy stays on disk.

#include <filesystem>
#include <memory>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/video_compressor.hpp"
#include "matcher/bio_metric_capture.hpp"

namespace ardenlume {

class FaceVideoCaptureController : public BioMetricCaptureController {
 public:
  static constexpr const char* sceneIdentifier = "FaceVideoCaptureController";
  // Clips of this many MB (2^20 bytes) or more are compressed before sending.
  static constexpr double kCompressionThresholdMB = 2.0;

  explicit FaceVideoCaptureController(std::shared_ptr<platform::Environment> environment)
      : BioMetricCaptureController(std::move(environment)) {}
  // A compression still running is stopped and its source removed.
  ~FaceVideoCaptureController() override;

  std::unique_ptr<platform::CompressionHandle> compression;
  bool isVideoRecording = false;

  void viewDidLoad() override;
  void setupCamera() override;
  void stopVideoRecording();
  void toggleVideoRecording();
  void processRecordedVideo(const std::filesystem::path& file);
  // The capture button's action.
  void didTapOnTakePhotoButton() { toggleVideoRecording(); }
  void appMovedToBackground() { stopVideoRecording(); }
  void appCameToForeground();

 private:
  void updateButtonLook();
  void handleRecording(const std::optional<std::filesystem::path>& file);
  void sendFile(const std::filesystem::path& file);
  void compress(const std::filesystem::path& file);

  std::optional<std::filesystem::path> compressing_;  // the recording being compressed
  platform::ObservationPtr backgroundObservation_;
  platform::ObservationPtr foregroundObservation_;
};

}  // namespace ardenlume
