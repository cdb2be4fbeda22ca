#include "capture/outline_geometry.hpp"

#include <algorithm>
#include <functional>
#include <limits>

namespace ardenlume {
namespace {

Quadrilateral mapped(const Quadrilateral& q, const std::function<Point(Point)>& f) {
  return {f(q.topLeft), f(q.topRight), f(q.bottomRight), f(q.bottomLeft)};
}

double safeDivisor(double d) { return d == 0 ? std::numeric_limits<double>::min() : d; }

// A point turned clockwise by `turns` quarter turns about the origin (y down).
Point turned(Point p, int turns) {
  switch (((turns % 4) + 4) % 4) {
    case 1: return {-p.y, p.x};
    case 2: return {-p.x, -p.y};
    case 3: return {p.y, -p.x};
    default: return p;
  }
}

}  // namespace

Quadrilateral flippedVertically(const Quadrilateral& q, double height) {
  return mapped(q, [height](Point p) { return Point{p.x, height - p.y}; });
}

Quadrilateral outlineInView(const Quadrilateral& q, Size frame, Size view) {
  const double s = std::max(view.width / safeDivisor(frame.height), view.height / safeDivisor(frame.width));
  // Turned a quarter clockwise, the scaled frame spans x in [-s H, 0] and y in
  // [0, s W]; its centre goes to the view's centre.
  const double dx = view.width / 2 + s * frame.height / 2;
  const double dy = view.height / 2 - s * frame.width / 2;
  return mapped(q, [&](Point p) {
    const Point r = turned({p.x * s, p.y * s}, 1);
    return Point{r.x + dx, r.y + dy};
  });
}

int quarterTurns(platform::ImageOrientation orientation) {
  switch (orientation) {
    case platform::ImageOrientation::right:
    case platform::ImageOrientation::rightMirrored: return 1;
    case platform::ImageOrientation::down:
    case platform::ImageOrientation::downMirrored: return 2;
    case platform::ImageOrientation::left:
    case platform::ImageOrientation::leftMirrored: return 3;
    default: return 0;
  }
}

Quadrilateral outlineScaledToPhoto(const Quadrilateral& q, Size from, Size to, int turns) {
  const bool quarter = ((turns % 2) + 2) % 2 == 1;
  const double sx = quarter ? to.height / safeDivisor(from.width) : to.width / safeDivisor(from.width);
  const double sy = quarter ? to.width / safeDivisor(from.height) : to.height / safeDivisor(from.height);
  if (((turns % 4) + 4) % 4 == 0) return mapped(q, [&](Point p) { return Point{p.x * sx, p.y * sy}; });
  // Centre of the scaled frame after the turn, moved onto the photo's centre.
  const Point centre = turned({from.width * sx / 2, from.height * sy / 2}, turns);
  const double dx = to.width / 2 - centre.x;
  const double dy = to.height / 2 - centre.y;
  return mapped(q, [&](Point p) {
    const Point r = turned({p.x * sx, p.y * sy}, turns);
    return Point{r.x + dx, r.y + dy};
  });
}

Rect focusSquare(Point touch) {
  return {touch.x - kFocusSquareSide / 2, touch.y - kFocusSquareSide / 2, kFocusSquareSide, kFocusSquareSide};
}

}  // namespace ardenlume
