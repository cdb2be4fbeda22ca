#pragma once
// The front-camera session of the two selfie screens: prepared on a serial
// "setup" queue, shown in a preview, taking still photos and recording one
// short movie. Every answer reaches its caller on the main run loop.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/movie_file_output.hpp"
#include "ardenlume/platform/view.hpp"

namespace ardenlume {

enum class CameraControllerError {
  captureSessionAlreadyRunning,
  captureSessionIsMissing,
  inputsAreInvalid,
  invalidOperation,
  noCamerasAvailable,
  unknown,
};

// A camera failure: one of the kinds above, or the platform's own error text.
struct CameraFailure {
  std::optional<CameraControllerError> kind;
  std::string platformText;

  [[nodiscard]] std::string localizedDescription() const;
  friend bool operator==(const CameraFailure&, const CameraFailure&) = default;
};
[[nodiscard]] inline CameraFailure cameraFailure(CameraControllerError kind) { return {kind, {}}; }

class CameraConfiguration final : public platform::PhotoCaptureDelegate,
                                  public platform::FileOutputRecordingDelegate,
                                  public std::enable_shared_from_this<CameraConfiguration> {
 public:
  enum class OutputType { photo, video };
  enum class CameraPosition { front, rear };
  using PhotoCompletion = std::function<void(platform::ImagePtr, std::optional<CameraFailure>)>;
  using RecordingCompletion =
      std::function<void(std::optional<std::filesystem::path>, std::optional<CameraFailure>)>;

  // How long a recording runs unless it is stopped earlier.
  static constexpr double kRecordingSeconds = 1.0;
  static constexpr const char* kRecordingFileName = "output.mp4";

  explicit CameraConfiguration(std::shared_ptr<platform::Environment> environment);

  std::shared_ptr<platform::CameraSession> captureSession;
  std::shared_ptr<platform::CameraDevice> frontCamera;
  std::optional<CameraPosition> currentCameraPosition;
  std::shared_ptr<platform::DeviceInput> frontCameraInput;
  std::shared_ptr<platform::PhotoOutput> photoOutput;
  std::shared_ptr<platform::PreviewLayer> previewLayer;
  std::shared_ptr<platform::MovieFileOutput> videoOutput;
  OutputType outputType = OutputType::photo;
  PhotoCompletion photoCaptureCompletionBlock;
  RecordingCompletion videoRecordCompletionBlock;

  // Builds and starts a new session on a new "setup" queue; `completion` runs
  // once on the main run loop with the first failure or nothing. A session
  // from an earlier call is stopped first.
  void prepare(std::function<void(std::optional<CameraFailure>)> completion);
  // Puts the live picture behind everything else in `view`.
  [[nodiscard]] std::optional<CameraFailure> displayPreview(const std::shared_ptr<platform::View>& view);
  // Records to "output.mp4" in the Documents folder for one second (or until
  // stopped); without a running session `completion` gets nothing at once.
  void startRecording(RecordingCompletion completion);
  [[nodiscard]] bool isSessionRunning() const { return captureSession && captureSession->isRunning(); }
  // Stops the session on the current thread.
  void stopSession();
  // The recording file's place.
  [[nodiscard]] std::filesystem::path recordingFile() const;

  void didFinishProcessingPhoto(const platform::CapturedPhoto& photo,
                                const std::optional<std::string>& error) override;
  void didFinishRecording(const std::filesystem::path& file, const std::optional<std::string>& error) override;

 private:
  struct Setup;
  static void runSetup(Setup& setup, const platform::Environment& environment);

  std::shared_ptr<platform::Environment> environment_;
  std::uint64_t generation_ = 0;
  std::uint64_t recordingGeneration_ = 0;
  platform::CancelablePtr recordingStop_;  // ends the recording; released with this object
};

}  // namespace ardenlume
