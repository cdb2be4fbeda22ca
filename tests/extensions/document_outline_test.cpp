// The OpenCV rectangle detector on synthetic camera frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "devkit/synthetic_document.hpp"
#include "extensions/rectangle_detection.hpp"
#include "platform/contour_rectangle_detector.hpp"

namespace ardenlume {
namespace {

// Returns the largest distance between corners of the same name, so one bad corner fails the test,
// and so does a right outline with its corners named in the wrong order.
double cornerError(const Quadrilateral& a, const Quadrilateral& b) {
  const auto d = [](Point p, Point q) { return std::hypot(p.x - q.x, p.y - q.y); };
  return std::max({d(a.topLeft, b.topLeft), d(a.topRight, b.topRight), d(a.bottomRight, b.bottomRight),
                   d(a.bottomLeft, b.bottomLeft)});
}

struct Placement {
  double rotation;
  double tilt;
  unsigned seed;
};

class CardOutline : public ::testing::TestWithParam<Placement> {};

// Renders a card, places it in a frame and compares the detected outline with the one
// `placeInFrame` reports. Both are in frame pixels, so no conversion is needed.
TEST_P(CardOutline, IsFoundWithinThreePixels) {
  devkit::FramePlacement placement;
  placement.rotationDegrees = GetParam().rotation;
  placement.tiltDegrees = GetParam().tilt;
  placement.seed = GetParam().seed;
  const auto card = devkit::renderIdCardFront(devkit::DocumentHolder{}, 10);
  ASSERT_EQ(card->width(), 856);
  const auto frame = devkit::placeInFrame(card, placement);
  platform::ContourRectangleDetector detector;
  std::optional<Quadrilateral> found;
  detectRectangle(frame.image, detector, [&](std::optional<Quadrilateral> q) { found = q; });
  ASSERT_TRUE(found);
  EXPECT_LE(cornerError(*found, frame.outline), 3.0);
}

// Each row has its own seed; tilts of both signs make first one end of the card and then the other
// appear shorter.
INSTANTIATE_TEST_SUITE_P(Frames, CardOutline,
                         ::testing::Values(Placement{0, 0, 1}, Placement{4, 0, 2}, Placement{-7, 12, 3},
                                           Placement{2, -15, 4}));

// A null document leaves just the background. `called` is needed because `found` starts empty and
// could not tell an empty answer from no answer.
TEST(CardOutline, NoDocumentNoOutline) {
  const auto frame = devkit::placeInFrame(nullptr, devkit::FramePlacement{});
  platform::ContourRectangleDetector detector;
  bool called = false;
  std::optional<Quadrilateral> found;
  detectRectangle(frame.image, detector, [&](std::optional<Quadrilateral> q) {
    called = true;
    found = q;
  });
  EXPECT_TRUE(called);
  EXPECT_FALSE(found);
}

}  // namespace
}  // namespace ardenlume
