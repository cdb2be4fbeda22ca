/*
 * Holds the camera code shared by all devices: preset sizes, orientation arithmetic, device
 * settings, input creation, notifications and device lookup. Torch and focus settings are accepted
 * only between lockForConfiguration() and unlockForConfiguration(). Observers live in a shared
 * list, and the Observation that addObserver() returns carries the code that takes its entry out
 * again. Sessions made here share the system's dispatcher and notification center.
 */
#include "ardenlume/platform/camera.hpp"

namespace ardenlume::platform {

std::optional<Size> presetDimensions(SessionPreset preset) {
  switch (preset) {
    case SessionPreset::hd1920x1080: return Size{1920, 1080};
    case SessionPreset::hd1280x720: return Size{1280, 720};
    case SessionPreset::vga640x480: return Size{640, 480};
    case SessionPreset::high:
    case SessionPreset::photo: break;
  }
  // `high` and `photo` have no fixed size, so the caller must ask the device or choose a default.
  return std::nullopt;
}

namespace {
// Clockwise quarter turns from portrait to each orientation's upright view.
int turnsFromPortrait(VideoOrientation o) {
  switch (o) {
    case VideoOrientation::portrait: return 0;
    case VideoOrientation::landscapeLeft: return 1;
    case VideoOrientation::portraitUpsideDown: return 2;
    case VideoOrientation::landscapeRight: return 3;
  }
  return 0;
}
}  // namespace

int quarterTurnsBetween(VideoOrientation from, VideoOrientation to) {
  // The difference lies between -3 and 3, and % keeps the sign in C++, so 4 is added before the
  // second %. From landscapeRight (3) to portrait (0), -3 becomes 1: one clockwise turn.
  return ((turnsFromPortrait(to) - turnsFromPortrait(from)) % 4 + 4) % 4;
}

bool CameraDevice::lockForConfiguration() {
  locked_ = true;
  return true;
}

void CameraDevice::unlockForConfiguration() { locked_ = false; }

bool CameraDevice::setTorchMode(TorchMode mode) {
  if (!locked_ || !hasTorch()) return false;
  torchMode_ = mode;
  return true;
}

bool CameraDevice::setFocusPointOfInterest(Point point) {
  if (!locked_ || !isFocusPointOfInterestSupported()) return false;
  focusPoint_ = point;
  return true;
}

bool CameraDevice::setFocusMode(FocusMode mode) {
  if (!locked_) return false;
  focusMode_ = mode;
  return true;
}

Result<std::shared_ptr<DeviceInput>, std::string> DeviceInput::make(const std::shared_ptr<CameraDevice>& device) {
  if (!device) return std::string("no capture device");
  ARDENLUME_RETURN_IF_ERROR(device->open());
  return std::shared_ptr<DeviceInput>(new DeviceInput(device));
}

ObservationPtr NotificationCenter::addObserver(CameraNotification name, const void* sender, Handler handler) {
  const std::uint64_t id = nextId_++;
  entries_->push_back({id, name, sender, std::make_shared<Handler>(std::move(handler))});
  // The weak pointer lets an Observation outlive the list: removal then does nothing.
  std::weak_ptr<std::vector<Entry>> weak = entries_;
  return std::make_unique<Observation>([weak, id] {
    if (auto entries = weak.lock()) std::erase_if(*entries, [id](const Entry& e) { return e.id == id; });
  });
}

void NotificationCenter::post(CameraNotification name, const void* sender) {
  // Handlers may add or remove observers while they run.
  std::vector<std::weak_ptr<Handler>> targets;
  for (const auto& e : *entries_) {
    // An entry with a null sender hears this notification from every sender.
    if (e.name == name && (e.sender == nullptr || e.sender == sender)) targets.push_back(e.handler);
  }
  for (const auto& weak : targets) {
    // A handler removed earlier in this round no longer locks and is skipped; the lock also keeps
    // a handler that removes itself alive until it returns.
    if (auto handler = weak.lock()) (*handler)();
  }
}

CameraSystem::CameraSystem(std::shared_ptr<Dispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

std::shared_ptr<CameraDevice> CameraSystem::defaultDevice(CameraDeviceType type, CameraPosition position) const {
  for (auto& device : devices()) {
    if (device->deviceType() == type && device->position() == position) return device;
  }
  return nullptr;
}

std::shared_ptr<CameraSession> CameraSystem::makeSession() const {
  return std::make_shared<CameraSession>(dispatcher_, notifications_);
}

}  // namespace ardenlume::platform
