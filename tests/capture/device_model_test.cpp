/*
 * Hardware identifiers are mapped to phone models, and the model then decides which back camera is
 * used. The first test reads the mapping directly, and the second adds cameras step by step so
 * that each choice and its fallback can be seen.
 */
#include <gtest/gtest.h>

#include "capture/device_model.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::CameraDeviceType;
using platform::CameraPosition;

TEST(DeviceModelTest, TableEntries) {
  EXPECT_EQ(deviceModel("iPhone14,2"), DeviceModel::iPhone13Pro);
  EXPECT_EQ(deviceModel("iPhone15,3"), DeviceModel::iPhone14ProMax);
  EXPECT_EQ(deviceModel("x86_64"), DeviceModel::simulator);
  // An iPhone identifier that has no entry of its own gives other, while text of a different kind,
  // or none, gives unknown.
  EXPECT_EQ(deviceModel("iPhone12,1"), DeviceModel::other);
  EXPECT_EQ(deviceModel("Pixel 7"), DeviceModel::unknown);
  EXPECT_EQ(deviceModel(""), DeviceModel::unknown);
}

TEST(BackCameraDeviceTest, ChoosesTheCameraByModel) {
  testing::TestEnvironment t;
  testing::ScriptedCameraSystem cameras(t.loop);
  auto front = cameras.addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::front);
  auto wide = cameras.addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::back);
  auto dual = cameras.addDevice(CameraDeviceType::builtInDualCamera, CameraPosition::back);

  // No triple camera on the Pro model: the dual one.
  EXPECT_EQ(backCameraDevice(cameras, "iPhone15,3"), dual);
  // Added only now, since the check above needs a device without it. From here on the listed
  // models must prefer it to the dual camera.
  auto triple = cameras.addDevice(CameraDeviceType::builtInTripleCamera, CameraPosition::back);
  for (const char* model : {"iPhone14,2", "iPhone14,3", "iPhone15,2", "iPhone15,3"}) {
    EXPECT_EQ(backCameraDevice(cameras, model), triple) << model;
  }
  // These get the wide camera even though dual and triple ones are present.
  for (const char* model : {"iPhone15,4", "iPhone12,1", "arm64", "", "Linux box"}) {
    EXPECT_EQ(backCameraDevice(cameras, model), wide) << model;
  }

  cameras.removeAllDevices();
  // A front camera is no substitute: without one at the back the result is null for both kinds of
  // model.
  cameras.addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::front);
  EXPECT_EQ(backCameraDevice(cameras, "iPhone12,1"), nullptr);
  EXPECT_EQ(backCameraDevice(cameras, "iPhone15,3"), nullptr);
}

}  // namespace
}  // namespace ardenlume
