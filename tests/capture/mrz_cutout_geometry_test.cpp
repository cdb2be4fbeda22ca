#include <gtest/gtest.h>

#include "ardenlume/platform/camera.hpp"
#include "capture/mrz_cutout_geometry.hpp"
#include "platform/image_crop.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 0.01) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(CutoutRectTest, PortraitAndLandscapeViews) {
  // Portrait: 0.9 of the width, height by the 1.42 ratio, centred.
  expectRect(cutoutRect({390, 844}), {19.5, (844 - 351 / 1.42) / 2, 351, 351 / 1.42});
  EXPECT_NEAR(cutoutRect({390, 844}).height, 247.18, 0.01);
  // Landscape: 0.75 of the height, width by the ratio.
  expectRect(cutoutRect({844, 390}), {(844 - 292.5 * 1.42) / 2, 48.75, 292.5 * 1.42, 292.5});
  // A square view counts as landscape.
  EXPECT_NEAR(cutoutRect({400, 400}).height, 300, 1e-9);
  // Other parameters, as another screen uses them.
  expectRect(cutoutRect({400, 800}, {2.0, 0.5, 0.5}), {100, 350, 200, 100});
}

class CutoutInFrameTest : public ::testing::TestWithParam<Size> {};

// The cut-out seen through an aspect-filled portrait preview lands on the
// same region of the portrait frame as on screen.
TEST_P(CutoutInFrameTest, MapsTheOnScreenCutoutToTheSameRegionOfThePortraitFrame) {
  const Size view = GetParam();
  testing::TestEnvironment t;
  testing::ScriptedCameraSystem cameras(t.loop);
  auto device = cameras.addDevice();
  auto session = cameras.makeSession();
  session->addInput(platform::DeviceInput::make(device).value_or(nullptr));
  platform::PreviewLayer layer;
  layer.setSession(session);
  layer.setVideoGravity(platform::VideoGravity::resizeAspectFill);
  layer.frame = {0, 0, view.width, view.height};
  layer.connection()->setVideoOrientation(platform::VideoOrientation::portrait);

  const Rect onScreen = cutoutRect(view);
  const Rect inFrame = cutoutRectInFrame(layer.metadataOutputRect(onScreen), {1080, 1920}, 1);

  // Independent reckoning: the portrait frame 1080 x 1920 fills the view.
  const double s = std::max(view.width / 1080, view.height / 1920);
  const double ox = (view.width - 1080 * s) / 2, oy = (view.height - 1920 * s) / 2;
  expectRect(inFrame, {(onScreen.x - ox) / s, (onScreen.y - oy) / s, onScreen.width / s, onScreen.height / s});
}

INSTANTIATE_TEST_SUITE_P(Views, CutoutInFrameTest, ::testing::Values(Size{390, 844}, Size{844, 390}));

TEST(CutoutRectInFrameTest, FollowsTheTurnOfTheFrames) {
  expectRect(cutoutRectInFrame({0.1, 0.2, 0.5, 0.25}, {1920, 1080}, 0), {192, 216, 960, 270});
  // A quarter turn clockwise: the sensor's y runs against the frame's x.
  expectRect(cutoutRectInFrame({0.1, 0.2, 0.5, 0.25}, {1080, 1920}, 1), {594, 192, 270, 960});
  expectRect(cutoutRectInFrame({0.1, 0.2, 0.5, 0.25}, {1080, 1920}, 3), {216, 768, 270, 960});
  expectRect(cutoutRectInFrame({0.1, 0.2, 0.5, 0.25}, {1920, 1080}, 2), {768, 594, 960, 270});
}

TEST(PageCropTest, GrowsByFivePercentOfTheHeightOnEverySideAndIsClippedByTheFrame) {
  expectRect(pageCropRect({100, 200, 400, 300}), {85, 185, 430, 330});

  auto frame = testing::solidImage(1080, 1920);
  // A cut-out near the top left edge: the grown crop is clipped there.
  auto crop = platform::cropped(frame, pageCropRect({5, 10, 400, 300}));
  ASSERT_TRUE(crop);
  EXPECT_EQ(crop->width(), 5 + 400 + 15);
  EXPECT_EQ(crop->height(), 10 + 300 + 15);
  EXPECT_FALSE(platform::cropped(frame, {2000, 0, 10, 10}));
}

}  // namespace
}  // namespace ardenlume
