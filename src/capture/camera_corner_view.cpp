/*
 * Draws the corner marks as one path of four separate strokes and runs the scanning bar as a
 * gradient layer with an endless animation. The setters store a value and ask for a redraw; draw
 * then rebuilds the path from the current fields and the view's own size. The bar is independent
 * of that path and changes only through startAnimating.
 */
#include "capture/camera_corner_view.hpp"

#include <numbers>

namespace ardenlume {

void CameraCornerView::setLineColor(platform::Color color) {
  lineColor_ = color;
  setNeedsDisplay();
}
void CameraCornerView::setRadius(double radius) {
  radius_ = radius;
  setNeedsDisplay();
}
void CameraCornerView::setThickness(double thickness) {
  thickness_ = thickness;
  setNeedsDisplay();
}
void CameraCornerView::setLength(double length) {
  length_ = length;
  setNeedsDisplay();
}

void CameraCornerView::draw(Rect rect) {
  (void)rect;
  constexpr double pi = std::numbers::pi;
  const double w = frame().width, h = frame().height;
  // Insetting by half the line width keeps the stroke inside the frame. With the defaults t is 1,
  // r is 5 and l is 30, so the top left mark runs from (1, 36) to (1, 6), turns around the centre
  // (6, 6) to (6, 1) and ends at (36, 1).
  const double t = thickness_ / 2, r = radius_, l = length_;
  platform::BezierPath path;
  path.lineWidth = thickness_;
  // Top left.
  path.moveTo({t, t + l + r});
  path.addLineTo({t, t + r});
  path.addArc({t + r, t + r}, r, pi, 3 * pi / 2, true);
  path.addLineTo({t + l + r, t});
  // Top right.
  path.moveTo({w - t, t + l + r});
  path.addLineTo({w - t, t + r});
  // Anticlockwise from 0 to three quarters of a turn is the short way round this corner; the other
  // direction would draw the remaining 270 degrees.
  path.addArc({w - r - t, t + r}, r, 0, 3 * pi / 2, false);
  path.addLineTo({w - l - r - t, t});
  // Bottom left.
  path.moveTo({t, h - l - r - t});
  path.addLineTo({t, h - r - t});
  path.addArc({t + r, h - r - t}, r, pi, pi / 2, false);
  path.addLineTo({t + l + r, h - t});
  // Bottom right.
  path.moveTo({w - t, h - l - r - t});
  path.addLineTo({w - t, h - r - t});
  path.addArc({w - r - t, h - r - t}, r, 0, pi / 2, true);
  path.addLineTo({w - l - r - t, h - t});
  drawnPath_ = platform::StrokedPath{std::move(path), lineColor_};
}

void CameraCornerView::startAnimating(Rect frame) {
  // The old layer has to leave the tree before the pointer is replaced, or it would go on sweeping
  // beside the new one.
  if (animatingBar) {
    animatingBar->removeAllAnimations();
    animatingBar->removeFromSuperlayer();
  }
  auto bar = std::make_shared<platform::GradientLayer>();
  const platform::Color green{0, 1, 0, 1};
  bar->colors = {platform::Color{0, 1, 0, 0}, green};
  bar->opacity = 0.4;
  // A tenth of the width: for a width of 300 the margin is 30 and the bar is 240 wide.
  const double margin = (frame.width - 0.8 * frame.width) / 2;
  // The bar spans the middle 80 % of the width; the frame's x is not added.
  bar->frame = {margin, frame.y, 0.8 * frame.width, 15};
  layer()->insertSublayer(bar, 0);
  platform::BasicAnimation sweep;
  sweep.keyPath = "position.y";
  sweep.fromValue = frame.y + margin;
  sweep.toValue = frame.height - margin;
  sweep.duration = 1;
  sweep.repeatCount = platform::BasicAnimation::forever;
  sweep.autoreverses = true;
  sweep.removedOnCompletion = false;
  bar->addAnimation(sweep);
  animatingBar = bar;
}

}  // namespace ardenlume
