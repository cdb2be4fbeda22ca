/*
 * Turns a hardware identifier into a model and picks the back camera for it. Exact matches are
 * tried first, in the model table and then among the simulator names, before the looser family
 * test. The camera choice only asks whether the model is one of the triple-camera ones.
 */
#include "capture/device_model.hpp"

#include <array>
#include <utility>

namespace ardenlume {
namespace {

using platform::CameraDeviceType;
using platform::CameraPosition;

constexpr std::array<std::pair<std::string_view, DeviceModel>, 4> kTripleCameraModels{{
    {"iPhone14,2", DeviceModel::iPhone13Pro},
    {"iPhone14,3", DeviceModel::iPhone13ProMax},
    {"iPhone15,2", DeviceModel::iPhone14Pro},
    {"iPhone15,3", DeviceModel::iPhone14ProMax},
}};

constexpr std::array<std::string_view, 3> kSimulatorIdentifiers{"i386", "x86_64", "arm64"};

// A model added to the table must be added here as well, or it gets the wide-angle camera.
bool hasTripleCamera(DeviceModel model) {
  return model == DeviceModel::iPhone13Pro || model == DeviceModel::iPhone13ProMax ||
         model == DeviceModel::iPhone14Pro || model == DeviceModel::iPhone14ProMax;
}

}  // namespace

DeviceModel deviceModel(std::string_view identifier) {
  for (const auto& [id, model] : kTripleCameraModels) {
    if (id == identifier) return model;
  }
  for (const auto& id : kSimulatorIdentifiers) {
    if (id == identifier) return DeviceModel::simulator;
  }
  for (std::string_view family : {"iPhone", "iPad", "iPod"}) {
    // The family name alone is not enough: "iPad13,4" has the comma and gives other, while a bare
    // "iPad" gives unknown.
    if (identifier.starts_with(family) && identifier.find(',') != std::string_view::npos) return DeviceModel::other;
  }
  return DeviceModel::unknown;
}

std::shared_ptr<platform::CameraDevice> backCameraDevice(const platform::CameraSystem& cameras,
                                                         std::string_view modelIdentifier) {
  if (hasTripleCamera(deviceModel(modelIdentifier))) {
    if (auto triple = cameras.defaultDevice(CameraDeviceType::builtInTripleCamera, CameraPosition::back)) return triple;
    return cameras.defaultDevice(CameraDeviceType::builtInDualCamera, CameraPosition::back);
  }
  return cameras.defaultDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::back);
}

}  // namespace ardenlume
