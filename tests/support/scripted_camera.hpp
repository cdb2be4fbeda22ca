#pragma once
// A scripted camera for tests: frames from images at virtual times after the
// stream starts, stills for photos, and failures on demand (device missing or
// unopenable, configuration lock refused, access denied, capture errors).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::testing {

class ScriptedCameraDevice final : public platform::CameraDevice,
                                   public std::enable_shared_from_this<ScriptedCameraDevice> {
 public:
  ScriptedCameraDevice(std::shared_ptr<platform::VirtualDispatcher> loop, Description description,
                       Size frameSize = {1920, 1080});

  // Delivers `image` `at` seconds after each start of streaming.
  void scriptFrame(double at, platform::ImagePtr image);
  // `count` frames of `image` every `interval` seconds from `start`.
  void scriptFrames(double start, double interval, int count, const platform::ImagePtr& image);
  void clearFrames() { frames_.clear(); }

  // The still a photo takes; by default the latest frame streamed.
  void setStill(platform::ImagePtr still) { still_ = std::move(still); }
  void failStill(bool fail = true) { failStill_ = fail; }
  void failOpen(std::string message = "the camera is in use") { openError_ = std::move(message); }
  void failLock(bool fail = true) { failLock_ = fail; }
  void failStart(bool fail = true) { failStart_ = fail; }
  void setSupportsPreset(platform::SessionPreset preset, bool supported);
  // Ends the stream as a backend does on a fault.
  void raiseStreamError(const std::string& message = "stream failed");

  [[nodiscard]] bool isStreaming() const { return streaming_; }
  [[nodiscard]] int startCount() const { return starts_; }
  [[nodiscard]] int stopCount() const { return stops_; }

  Result<void, std::string> open() override;
  [[nodiscard]] bool supportsPreset(platform::SessionPreset preset) const override;
  [[nodiscard]] Size frameSize(platform::SessionPreset preset) const override;
  [[nodiscard]] platform::CancelablePtr startStreaming(platform::SessionPreset preset, FrameHandler onFrame,
                                                       ErrorHandler onError) override;
  [[nodiscard]] std::optional<platform::ImagePtr> captureStill() override;
  [[nodiscard]] bool lockForConfiguration() override;

 private:
  void schedule(double at, platform::ImagePtr image);
  void stopStreaming();

  std::shared_ptr<platform::VirtualDispatcher> loop_;
  Size frameSize_;
  std::vector<std::pair<double, platform::ImagePtr>> frames_;
  std::vector<platform::SessionPreset> unsupported_;
  platform::ImagePtr still_;
  platform::ImagePtr latest_;
  std::optional<std::string> openError_;
  bool failStill_ = false;
  bool failLock_ = false;
  bool failStart_ = false;
  bool streaming_ = false;
  double streamStart_ = 0;
  int generation_ = 0;
  int starts_ = 0;
  int stops_ = 0;
  std::vector<platform::CancelablePtr> scheduled_;  // this stream's frames still to come
  FrameHandler onFrame_;
  ErrorHandler onError_;
};

class ScriptedCameraSystem final : public platform::CameraSystem {
 public:
  explicit ScriptedCameraSystem(std::shared_ptr<platform::VirtualDispatcher> loop);

  // Adds a device; the first back wide-angle camera unless described otherwise.
  std::shared_ptr<ScriptedCameraDevice> addDevice(
      platform::CameraDeviceType type = platform::CameraDeviceType::builtInWideAngleCamera,
      platform::CameraPosition position = platform::CameraPosition::back, Size frameSize = {1920, 1080});
  void removeAllDevices() { devices_.clear(); }

  void setAuthorizationStatus(platform::CameraAuthorizationStatus status) { status_ = status; }
  // What the user answers when asked for access.
  void setAccessAnswer(bool granted) { answer_ = granted; }
  [[nodiscard]] int accessRequests() const { return accessRequests_; }

  [[nodiscard]] std::vector<std::shared_ptr<platform::CameraDevice>> devices() const override;
  [[nodiscard]] platform::CameraAuthorizationStatus authorizationStatus() const override { return status_; }
  void requestAccess(std::function<void(bool)> answer) override;

  // Posts an application or device notification as the system would.
  void post(platform::CameraNotification name, const void* sender = nullptr) { notifications()->post(name, sender); }

 private:
  std::shared_ptr<platform::VirtualDispatcher> loop_;
  std::vector<std::shared_ptr<ScriptedCameraDevice>> devices_;
  platform::CameraAuthorizationStatus status_ = platform::CameraAuthorizationStatus::authorized;
  bool answer_ = true;
  int accessRequests_ = 0;
};

// A plain image of `width` x `height` BGR pixels of one grey level.
[[nodiscard]] platform::ImagePtr solidImage(int width, int height, std::uint8_t level = 128);

}  // namespace ardenlume::testing
