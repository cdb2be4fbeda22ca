#pragma once
// The device-model table: hardware model identifiers ("iPhone15,3") to the
// models the kit tells apart, and the back camera chosen by model.

#include <memory>
#include <string>
#include <string_view>

#include "ardenlume/platform/camera.hpp"

namespace ardenlume {

enum class DeviceModel {
  unknown,
  simulator,
  iPhone13Pro,
  iPhone13ProMax,
  iPhone14Pro,
  iPhone14ProMax,
  other,  // a known phone or tablet without a model-specific camera choice
};

// The model of a hardware identifier; `simulator` for the simulator's
// architecture names, `unknown` for anything not in the table.
[[nodiscard]] DeviceModel deviceModel(std::string_view identifier);

// The back camera: on models with a triple camera that one (else the dual
// camera, else none); on every other model, a simulator or an unknown
// identifier the wide-angle camera. Null when the wanted camera is missing.
[[nodiscard]] std::shared_ptr<platform::CameraDevice> backCameraDevice(const platform::CameraSystem& cameras,
                                                                      std::string_view modelIdentifier);

}  // namespace ardenlume
