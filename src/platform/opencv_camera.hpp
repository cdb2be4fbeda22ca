#pragma once
// Cameras over OpenCV's VideoCapture: V4L2 devices, video files, single image
// files (repeated as a still scene) and image sequences ("dir/frame_%03d.png"),
// so a recorded document can be replayed in place of a live camera.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ardenlume/platform/camera.hpp"

namespace ardenlume::platform {

struct OpenCvCameraSource {
  // "/dev/videoN", a video file, an image file or an image-sequence pattern.
  std::string location;
  CameraDevice::Description description;
  // Replay rate of files; 0 takes the file's own rate (30 when it has none).
  double framesPerSecond = 0;
  // Files start again at their end instead of ending the stream.
  bool loop = false;

  // A source from "location[?fps=N&loop=1&sensor=portrait&position=front]".
  [[nodiscard]] static OpenCvCameraSource parse(const std::string& text);
};

class OpenCvCameraDevice final : public CameraDevice {
 public:
  explicit OpenCvCameraDevice(OpenCvCameraSource source);

  Result<void, std::string> open() override;
  [[nodiscard]] bool supportsPreset(SessionPreset preset) const override;
  [[nodiscard]] Size frameSize(SessionPreset preset) const override;
  // Each stream runs on a thread of its own that ends by itself once the
  // handle is released; nothing waits for it.
  [[nodiscard]] CancelablePtr startStreaming(SessionPreset preset, FrameHandler onFrame, ErrorHandler onError) override;
  [[nodiscard]] std::optional<ImagePtr> captureStill() override;

  [[nodiscard]] bool isV4L2() const;

  // The latest frame and the measured size, shared with the stream threads.
  struct Seen {
    std::mutex mutex;
    ImagePtr latest;
    Size measured;
  };

 private:
  OpenCvCameraSource source_;
  std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
};

class OpenCvCameraSystem final : public CameraSystem {
 public:
  OpenCvCameraSystem(std::shared_ptr<Dispatcher> dispatcher, const std::vector<OpenCvCameraSource>& sources);

  // $ARDENLUME_CAMERA_SOURCE (sources separated by ';') when set, else this
  // machine's V4L2 capture devices, the first as the back camera.
  [[nodiscard]] static std::vector<OpenCvCameraSource> discoverSources();

  [[nodiscard]] std::vector<std::shared_ptr<CameraDevice>> devices() const override { return devices_; }
  // Denied when a V4L2 device exists that this user may not open.
  [[nodiscard]] CameraAuthorizationStatus authorizationStatus() const override;
  void requestAccess(std::function<void(bool)> answer) override;

 private:
  std::vector<std::shared_ptr<CameraDevice>> devices_;
};

}  // namespace ardenlume::platform
