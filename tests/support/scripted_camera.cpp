/*
 * Plays scripted frames and failures on a virtual clock. Frames are stored with times relative to
 * the start of a stream; startStreaming posts one delayed task for each, and the task hands the
 * image to the frame handler. generation_ goes up when a stream ends, so tasks and cancel handles
 * of an earlier stream do nothing to a later one. The camera system hands out such devices and
 * answers access requests through the same loop.
 */
#include "support/scripted_camera.hpp"

#include <algorithm>

namespace ardenlume::testing {

using platform::ImagePtr;
using platform::SessionPreset;

ScriptedCameraDevice::ScriptedCameraDevice(std::shared_ptr<platform::VirtualDispatcher> loop, Description description,
                                           Size frameSize)
    : CameraDevice(std::move(description)), loop_(std::move(loop)), frameSize_(frameSize) {}

// Kept for later starts as well as added to a stream already running.
void ScriptedCameraDevice::scriptFrame(double at, ImagePtr image) {
  frames_.emplace_back(at, image);
  if (streaming_) schedule(at, std::move(image));
}

// A start of 0.5, an interval of 0.25 and a count of 3 give frames at 0.5, 0.75 and 1.0.
void ScriptedCameraDevice::scriptFrames(double start, double interval, int count, const ImagePtr& image) {
  for (int i = 0; i < count; ++i) scriptFrame(start + interval * i, image);
}

void ScriptedCameraDevice::setSupportsPreset(SessionPreset preset, bool supported) {
  // Erasing first keeps a preset in the list at most once, however often it is set.
  std::erase(unsupported_, preset);
  if (!supported) unsupported_.push_back(preset);
}

void ScriptedCameraDevice::raiseStreamError(const std::string& message) {
  if (!streaming_) return;
  // The stream is fully ended before the handler runs, so the handler finds the device stopped.
  // stops_ counts only streams ended by stopStreaming.
  streaming_ = false;
  ++generation_;
  scheduled_.clear();
  if (onError_) onError_(message);
}

Result<void, std::string> ScriptedCameraDevice::open() {
  if (openError_) return *openError_;
  return {};
}

bool ScriptedCameraDevice::supportsPreset(SessionPreset preset) const {
  return std::find(unsupported_.begin(), unsupported_.end(), preset) == unsupported_.end();
}

Size ScriptedCameraDevice::frameSize(SessionPreset) const { return frameSize_; }

platform::CancelablePtr ScriptedCameraDevice::startStreaming(SessionPreset, FrameHandler onFrame,
                                                             ErrorHandler onError) {
  if (failStart_) return nullptr;
  ++starts_;
  streaming_ = true;
  // Must be set before the frames are scheduled, as their delays are reckoned from it.
  streamStart_ = loop_->elapsed();
  onFrame_ = std::move(onFrame);
  onError_ = std::move(onError);
  for (const auto& [at, image] : frames_) schedule(at, image);
  // Weak, so that neither the handle nor a waiting task keeps the device alive.
  std::weak_ptr<ScriptedCameraDevice> weak = weak_from_this();
  const int generation = generation_;
  return platform::makeCancelable([weak, generation] {
    auto self = weak.lock();
    if (self && self->generation_ == generation) self->stopStreaming();
  });
}

void ScriptedCameraDevice::schedule(double at, ImagePtr image) {
  // For a stream started at 10 and a frame at 2, the delay is 1.5 when the clock shows 10.5; at 13
  // it is -1 and the frame is skipped.
  const double delay = streamStart_ + at - loop_->elapsed();
  if (delay < 0) return;  // its time has passed in this stream
  const int generation = generation_;
  std::weak_ptr<ScriptedCameraDevice> weak = weak_from_this();
  scheduled_.push_back(loop_->postAfter(delay, [weak, generation, at, image = std::move(image)] {
    auto self = weak.lock();
    if (!self || !self->streaming_ || generation != self->generation_) return;
    self->latest_ = image;
    if (self->onFrame_) self->onFrame_(image, at);
  }));
}

void ScriptedCameraDevice::stopStreaming() {
  if (!streaming_) return;
  ++stops_;
  streaming_ = false;
  ++generation_;
  scheduled_.clear();
}

// A forced failure comes first, then the still the test set, then the latest frame, which remains
// available after the stream has ended.
std::optional<ImagePtr> ScriptedCameraDevice::captureStill() {
  if (failStill_) return std::nullopt;
  if (still_) return still_;
  if (latest_) return latest_;
  return std::nullopt;
}

bool ScriptedCameraDevice::lockForConfiguration() {
  if (failLock_) return false;
  return CameraDevice::lockForConfiguration();
}

ScriptedCameraSystem::ScriptedCameraSystem(std::shared_ptr<platform::VirtualDispatcher> loop)
    : CameraSystem(loop), loop_(std::move(loop)) {}

std::shared_ptr<ScriptedCameraDevice> ScriptedCameraSystem::addDevice(platform::CameraDeviceType type,
                                                                      platform::CameraPosition position,
                                                                      Size frameSize) {
  platform::CameraDevice::Description description;
  description.uniqueID = "scripted-" + std::to_string(devices_.size());
  description.localizedName = "Scripted camera " + std::to_string(devices_.size());
  description.deviceType = type;
  description.position = position;
  description.hasTorch = position == platform::CameraPosition::back;
  auto device = std::make_shared<ScriptedCameraDevice>(loop_, std::move(description), frameSize);
  devices_.push_back(device);
  return device;
}

std::vector<std::shared_ptr<platform::CameraDevice>> ScriptedCameraSystem::devices() const {
  return {devices_.begin(), devices_.end()};
}

void ScriptedCameraSystem::requestAccess(std::function<void(bool)> answer) {
  // The answer is fixed when the request is made; a later setAccessAnswer affects only later
  // requests. The status changes in the posted task, just before the callback, which therefore
  // sees the new value.
  ++accessRequests_;
  const bool granted = answer_;
  loop_->post([this, granted, answer = std::move(answer)] {
    status_ = granted ? platform::CameraAuthorizationStatus::authorized : platform::CameraAuthorizationStatus::denied;
    if (answer) answer(granted);
  });
}

ImagePtr solidImage(int width, int height, std::uint8_t level) {
  // Widening before multiplying keeps the byte count from overflowing int; 4 x 2 pixels take 24
  // bytes.
  return std::make_shared<const platform::Image>(
      width, height, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, level));
}

}  // namespace ardenlume::testing
