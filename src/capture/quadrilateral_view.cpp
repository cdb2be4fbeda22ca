/*
 * Holds one outline and rebuilds the shape layer's path whenever it is set or edited. The loupe
 * controller drives the editing: a touch picks the nearest corner, each move goes through the
 * view, which limits it to the bounds, and lifting the finger ends the drag. The controller holds
 * the view weakly, so touches do nothing once it is gone.
 */
#include "capture/quadrilateral_view.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ardenlume {

// Returns a reference into `quad`, so writing to it edits the outline, and it is valid only as
// long as `quad` is. The last return covers values outside the enumeration.
Point& cornerOf(Quadrilateral& quad, QuadCorner corner) {
  switch (corner) {
    case QuadCorner::topLeft: return quad.topLeft;
    case QuadCorner::topRight: return quad.topRight;
    case QuadCorner::bottomRight: return quad.bottomRight;
    case QuadCorner::bottomLeft: return quad.bottomLeft;
  }
  return quad.topLeft;
}

QuadrilateralView::QuadrilateralView() {
  backgroundColor = platform::Color::clear();
  isOpaque = false;
  outline_->fillColor = platform::Color{1, 1, 1, 0.3};
  outline_->lineWidth = 1;
  outline_->hidden = true;
  layer()->addSublayer(outline_);
}

void QuadrilateralView::setStrokeColor(std::optional<platform::Color> color) {
  strokeColor_ = color;
  outline_->strokeColor = color;
}

void QuadrilateralView::drawQuadrilateral(const Quadrilateral& quad, bool animated) {
  quad_ = quad;
  lastAnimated_ = animated;
  updatePath();
}

void QuadrilateralView::removeQuadrilateral() {
  // Without a stored outline, nearestCorner finds nothing and moveCorner has no effect.
  quad_.reset();
  outline_->path.reset();
  outline_->hidden = true;
}

void QuadrilateralView::updatePath() {
  if (!quad_) return;
  platform::BezierPath path;
  path.moveTo(quad_->topLeft);
  path.addLineTo(quad_->topRight);
  path.addLineTo(quad_->bottomRight);
  path.addLineTo(quad_->bottomLeft);
  path.close();
  outline_->path = std::move(path);
  outline_->hidden = false;
}

std::optional<QuadCorner> QuadrilateralView::nearestCorner(Point point) const {
  if (!quad_) return std::nullopt;
  // A copy, because cornerOf needs a non-const outline and this method is const.
  Quadrilateral q = *quad_;
  std::optional<QuadCorner> best;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (auto corner : {QuadCorner::topLeft, QuadCorner::topRight, QuadCorner::bottomRight, QuadCorner::bottomLeft}) {
    const Point& p = cornerOf(q, corner);
    const double d = std::hypot(p.x - point.x, p.y - point.y);
    // The strict comparison gives ties to the corner listed first: for a square from 0 to 10 and
    // the point (5, 5), all four distances are about 7.07 and topLeft is chosen.
    if (d < bestDistance) {
      bestDistance = d;
      best = corner;
    }
  }
  return best;
}

void QuadrilateralView::moveCorner(QuadCorner corner, Point point) {
  if (!editable || !quad_) return;
  const Rect b = bounds();
  // In a view 300 wide, x = 320 becomes 300 and x = -5 becomes 0. The inner max keeps the upper
  // limit from falling below 0, which std::clamp does not allow.
  cornerOf(*quad_, corner) = {std::clamp(point.x, 0.0, std::max(0.0, b.width)),
                              std::clamp(point.y, 0.0, std::max(0.0, b.height))};
  updatePath();
}

void ZoomLoupeController::touchDown(Point point) {
  auto view = quadView_.lock();
  if (!view) return;
  // There is no distance limit, so a touch far from the outline still picks a corner.
  corner_ = view->nearestCorner(point);
  if (corner_) center_ = point;
}

void ZoomLoupeController::touchMoved(Point point) {
  auto view = quadView_.lock();
  if (!view || !corner_) return;
  view->moveCorner(*corner_, point);
  Quadrilateral q = *view->viewQuad();
  // The loupe follows the corner, not the finger: they differ when the move was clamped or the
  // view is not editable.
  center_ = cornerOf(q, *corner_);
}

void ZoomLoupeController::touchUp() {
  corner_.reset();
  center_.reset();
}

}  // namespace ardenlume
