/*
 * Draws the overlay by working out the cut-out from the current bounds and rebuilding both layer
 * paths from it, so the mask, the outline and the rectangle given by cutoutRect() agree after a
 * redraw. Layout only requests that redraw, so after a size change the old rectangle stays
 * readable until draw runs.
 */
#include "capture/pellix_cutout_view.hpp"

#include <numbers>

namespace ardenlume {

using platform::BezierPath;
using platform::Color;

PellixCutoutView::PellixCutoutView() {
  backgroundColor = Color{0, 0, 0, 0.45};
  isOpaque = false;
  layer()->addSublayer(outlineLayer_);
}

void PellixCutoutView::layoutSubviews() {
  // A new size needs a new cut-out.
  setNeedsDisplay();
}

void PellixCutoutView::draw(Rect) {
  const Rect b = bounds();
  const Rect cut = ardenlume::cutoutRect(b.size(), {documentFrameRatio, heightFillRatio, widthFillRatio});
  cutoutRect_ = cut;

  BezierPath mask = roundedRectPath(cut, kCornerRadius);
  // The bounds go into the same path as a second closed shape. Under even-odd a point in the
  // cut-out lies inside two shapes and stays clear, one outside it lies in one and is filled. Both
  // shapes run the same way round, so a non-zero winding rule would fill the cut-out too.
  mask.moveTo({b.minX(), b.minY()});
  mask.addLineTo({b.maxX(), b.minY()});
  mask.addLineTo({b.maxX(), b.maxY()});
  mask.addLineTo({b.minX(), b.maxY()});
  mask.close();
  maskLayer_->frame = b;
  maskLayer_->path = mask;
  maskLayer_->fillColor = Color::black();

  BezierPath outline = roundedRectPath(cut, kCornerRadius);
  outline.lineWidth = kOutlineWidth;
  outlineLayer_->frame = b;
  outlineLayer_->path = outline;
  outlineLayer_->strokeColor = Color::white();
  outlineLayer_->fillColor = Color::clear();
  outlineLayer_->lineWidth = kOutlineWidth;
}

// `radius` must not exceed half the shorter side, or the straight edges run backwards. For a 100
// by 50 rectangle at the origin and radius 3, the first arc has its centre at (97, 3) and leads
// from (97, 0) to (100, 3).
BezierPath roundedRectPath(const Rect& r, double radius) {
  constexpr double pi = std::numbers::pi;
  BezierPath path;
  path.moveTo({r.minX() + radius, r.minY()});
  path.addLineTo({r.maxX() - radius, r.minY()});
  path.addArc({r.maxX() - radius, r.minY() + radius}, radius, -pi / 2, 0, true);
  path.addLineTo({r.maxX(), r.maxY() - radius});
  path.addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, pi / 2, true);
  path.addLineTo({r.minX() + radius, r.maxY()});
  path.addArc({r.minX() + radius, r.maxY() - radius}, radius, pi / 2, pi, true);
  path.addLineTo({r.minX(), r.minY() + radius});
  path.addArc({r.minX() + radius, r.minY() + radius}, radius, pi, 3 * pi / 2, true);
  path.close();
  return path;
}

}  // namespace ardenlume
