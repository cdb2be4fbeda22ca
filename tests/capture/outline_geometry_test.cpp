/*
 * Checks the geometry that carries a document outline from camera frame coordinates to the view
 * and to the photo, and the square drawn around a focus touch. Expected points are worked out
 * separately from scale and rotation, then compared corner by corner, so a corner that lands in
 * the wrong place fails just as a wrong scale does.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "capture/outline_geometry.hpp"

namespace ardenlume {
namespace {

// The tolerance absorbs rounding when the same formula is evaluated in a different order.
void expectPoint(Point actual, Point expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(OutlineInViewTest, FillsThePortraitViewTurnedAQuarterClockwise) {
  // 1920 x 1080 frame on a 390 x 844 view: s = max(390/1080, 844/1920).
  const double s = 844.0 / 1920;
  const Quadrilateral frameCorners{{0, 0}, {1920, 0}, {1920, 1080}, {0, 1080}};
  const auto q = outlineInView(frameCorners, {1920, 1080}, {390, 844});
  // The scale is about 0.4396, so the turned frame is about 474.75 wide, centred on 195: left is
  // about -42.4 and right about 432.4, both outside the 390 wide view.
  const double left = 195 - 1080 * s / 2, right = 195 + 1080 * s / 2;
  // The frame's top left goes to the view's top right, its top right to the bottom right.
  expectPoint(q.topLeft, {right, 0});
  expectPoint(q.topRight, {right, 844});
  expectPoint(q.bottomRight, {left, 844});
  expectPoint(q.bottomLeft, {left, 0});
}

TEST(OutlineScaledToPhotoTest, QuarterTurnPairsTheFrameWidthWithThePhotoHeight) {
  // Frame 1920 x 1080; photo stored 4032 x 3024, upright (orientation right) 3024 x 4032.
  const Size frame{1920, 1080}, photo{3024, 4032};
  const Quadrilateral q{{100, 200}, {1000, 200}, {1000, 800}, {100, 800}};
  const auto scaled = outlineScaledToPhoto(q, frame, photo, quarterTurns(platform::ImageOrientation::right));
  // Stored-pixel position (x * 4032/1920, y * 3024/1080) turned upright: (3024 - y', x').
  auto expected = [](Point p) { return Point{3024 - p.y * 3024 / 1080, p.x * 4032 / 1920}; };
  // For (100, 200) the factors are 2.8 and 2.1, giving (3024 - 560, 210) = (2464, 210).
  expectPoint(scaled.topLeft, expected(q.topLeft));
  expectPoint(scaled.topRight, expected(q.topRight));
  expectPoint(scaled.bottomRight, expected(q.bottomRight));
  expectPoint(scaled.bottomLeft, expected(q.bottomLeft));
}

TEST(OutlineScaledToPhotoTest, UprightAndUpsideDownPhotos) {
  const Quadrilateral q{{100, 200}, {1000, 200}, {1000, 800}, {100, 800}};
  const auto up = outlineScaledToPhoto(q, {1920, 1080}, {3840, 2160}, quarterTurns(platform::ImageOrientation::up));
  // Both axes double here, 3840 / 1920 and 2160 / 1080, and no turn is applied.
  expectPoint(up.topLeft, {200, 400});
  expectPoint(up.bottomRight, {2000, 1600});
  const auto down = outlineScaledToPhoto(q, {1920, 1080}, {3840, 2160}, quarterTurns(platform::ImageOrientation::down));
  // A half turn measures the scaled point from the opposite corner: (200, 400) becomes (3640,
  // 1760).
  expectPoint(down.topLeft, {3840 - 200, 2160 - 400});
}

TEST(OutlineScaledToPhotoTest, ZeroFrameSizeDoesNotDivideByZero) {
  // Floating-point division by zero need not stop the program, so a bad scale would travel on
  // silently as NaN.
  const auto q = outlineScaledToPhoto({{1, 1}, {2, 1}, {2, 2}, {1, 2}}, {0, 0}, {100, 100}, 0);
  EXPECT_FALSE(std::isnan(q.topLeft.x));
  EXPECT_FALSE(std::isnan(q.bottomRight.y));
}

TEST(FocusSquareTest, CentredOnTheTouch) {
  const Rect r = focusSquare({100, 200});
  EXPECT_DOUBLE_EQ(r.midX(), 100);
  EXPECT_DOUBLE_EQ(r.midY(), 200);
  EXPECT_DOUBLE_EQ(r.width, kFocusSquareSide);
}

}  // namespace
}  // namespace ardenlume
