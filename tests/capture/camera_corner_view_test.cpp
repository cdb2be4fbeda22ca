/*
 * The drawn corner marks and the moving scan bar are checked as plain numbers, without rendering.
 * The marks are read back from the path recorded when the view is displayed, and the bar from its
 * layer and the position its animation gives at chosen times. Starting the bar replaces an earlier
 * one, which the last test follows through the sublayers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "capture/camera_corner_view.hpp"

namespace ardenlume {
namespace {

using platform::PathElement;

std::vector<Point> polylineOf(const std::vector<PathElement>& elements) {
  std::vector<Point> points;
  for (const auto& e : elements) {
    // Arc ends come from sine and cosine and can be off by a tiny fraction. Rounding to six
    // decimals lets them be compared exactly with whole numbers.
    points.push_back({std::round(e.point.x * 1e6) / 1e6, std::round(e.point.y * 1e6) / 1e6});
  }
  return points;
}

TEST(CameraCornerViewTest, DefaultMarksOfA100PointViewSpan36PointsAlongEachEdge) {
  auto view = std::make_shared<CameraCornerView>();
  view->setFrame({0, 0, 100, 100});
  view->setLineColor(platform::Color::white());
  EXPECT_TRUE(view->needsDisplay());
  view->displayIfNeeded();
  ASSERT_TRUE(view->drawnPath().has_value());
  const auto& path = view->drawnPath()->path;
  // A width of 2 explains the coordinate 1: the stroke reaches 1 to each side and so ends at the
  // view's edge. From there the arc takes 5 and the straight arm 30, up to 36; the far sides
  // mirror this, as in 100 - 36 = 64.
  EXPECT_EQ(path.lineWidth, 2);
  EXPECT_EQ(view->drawnPath()->strokeColor, platform::Color::white());
  // Each mark: move, line, arc, line; the arc ends where the next arm begins.
  EXPECT_EQ(polylineOf(path.elements()),
            (std::vector<Point>{{1, 36}, {1, 6}, {6, 1}, {36, 1},        // top left
                                {99, 36}, {99, 6}, {94, 1}, {64, 1},     // top right
                                {1, 64}, {1, 94}, {6, 99}, {36, 99},     // bottom left
                                {99, 64}, {99, 94}, {94, 99}, {64, 99}}));  // bottom right
  constexpr double pi = std::numbers::pi;
  // Each mark has four elements with its arc third, so the arcs sit at 2, 6, 10 and 14. Around (6,
  // 6) with radius 5, the angle pi is (1, 6) and 3 pi / 2 is (6, 1). Mirroring once reverses the
  // direction, and the bottom right mark, mirrored twice, is clockwise again.
  const auto& arc = path.elements()[2];
  EXPECT_EQ(arc.kind, PathElement::Kind::arc);
  EXPECT_EQ(arc.center, (Point{6, 6}));
  EXPECT_EQ(arc.radius, 5);
  EXPECT_EQ(arc.startAngle, pi);
  EXPECT_EQ(arc.endAngle, 3 * pi / 2);
  EXPECT_TRUE(arc.clockwise);
  EXPECT_FALSE(path.elements()[6].clockwise);
  EXPECT_FALSE(path.elements()[10].clockwise);
  EXPECT_TRUE(path.elements()[14].clockwise);
}

TEST(CameraCornerViewTest, ScanningBarSweepsTheMiddleOfTheFrameOnceASecondBothWays) {
  CameraCornerView view;
  view.startAnimating({20, 0, 374, 561});
  auto bar = view.animatingBar;
  ASSERT_TRUE(bar);
  // A tenth of the width 374 serves as margin on all sides, which leaves 374 - 74.8 = 299.2 for
  // the bar's width.
  const double m = 37.4;
  EXPECT_NEAR(bar->frame.x, m, 1e-9) << "the frame's x is not added";
  EXPECT_NEAR(bar->frame.width, 299.2, 1e-9);
  EXPECT_EQ(bar->frame.height, 15);
  EXPECT_EQ(bar->opacity, 0.4);
  EXPECT_EQ(bar->colors, (std::vector<platform::Color>{{0, 1, 0, 0}, {0, 1, 0, 1}}));
  ASSERT_EQ(bar->animations().size(), 1u);
  const auto& sweep = bar->animations()[0].second;
  EXPECT_FALSE(bar->animations()[0].first.has_value());
  EXPECT_EQ(sweep.keyPath, "position.y");
  EXPECT_FALSE(sweep.removedOnCompletion);
  struct At {
    double t, y;
  };
  // The bar moves evenly from 37.4 to 523.6 in one second and back in the next. At 1000.25 s it is
  // a quarter of the way down again, so the sweep does not run out.
  for (const At at : {At{0, m}, At{0.5, (m + 561 - m) / 2}, At{1, 561 - m}, At{1.5, 280.5}, At{2, m},
                      At{1000.25, m + 0.25 * (561 - 2 * m)}}) {
    EXPECT_NEAR(sweep.valueAt(at.t), at.y, 1e-6) << "t=" << at.t;
  }
}

TEST(CameraCornerViewTest, StartingAgainLeavesExactlyOneBarBeneathTheMarks) {
  CameraCornerView view;
  auto other = std::make_shared<platform::Layer>();
  view.layer()->addSublayer(other);
  view.startAnimating({0, 0, 100, 100});
  auto first = view.animatingBar;
  view.startAnimating({0, 0, 100, 100});
  EXPECT_TRUE(first->animations().empty());
  EXPECT_EQ(first->superlayer(), nullptr);
  ASSERT_EQ(view.layer()->sublayers().size(), 2u);
  // Index 0 is the bottom of the stack, so the new bar went beneath the layer that was there
  // before it.
  EXPECT_EQ(view.layer()->sublayers()[0], view.animatingBar);
}

}  // namespace
}  // namespace ardenlume
