#pragma once
// The process-wide record of the document camera: its device and the two
// switches the frame queue reads while the main queue sets them.

#include <atomic>
#include <memory>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

enum class FlashState { on, off, unavailable };

class CaptureSession {
 public:
  [[nodiscard]] static CaptureSession& current();

  // The document camera's device; set (on the main queue) when a capture
  // session manager picks the back camera.
  std::shared_ptr<platform::CameraDevice> device;
  // A photo is being processed.
  std::atomic<bool> isEditing{false};
  // Auto-capture is on (the picker switches it on).
  std::atomic<bool> isAutoScanEnabled{false};
  std::atomic<platform::ImageOrientation> editImageOrientation{platform::ImageOrientation::up};

  // Points the photo connection the way the device is held. The kit's screens
  // are portrait only, so photos are taken in portrait (stored turned right).
  void updateCaptureOrientation(platform::CaptureConnection& photoConnection);
  // Turns the torch on or off; the new state.
  FlashState switchTorch();
  // Focuses (and keeps focus) on a point of the device (normalised); false
  // when the device cannot be configured.
  [[nodiscard]] bool focusOnDevicePoint(Point point);
  // Back to continuous focus on the centre; false when the device cannot be configured.
  [[nodiscard]] bool restoreContinuousFocus();

 private:
  CaptureSession() = default;
};

}  // namespace ardenlume
