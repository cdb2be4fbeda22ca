/*
 * Computes the cut-out for a view, its place in a turned camera frame and a larger page crop, as
 * plain arithmetic without state.
 */
#include "capture/mrz_cutout_geometry.hpp"

namespace ardenlume {

Rect cutoutRect(Size bounds, const CutoutParameters& p) {
  double w = 0, h = 0;
  // A 400 x 800 view gives w = 360 and h of about 253.5, with x = 20; an 800 x 400 view gives h =
  // 300 and w = 426, with x = 187.
  if (bounds.height > bounds.width) {
    w = p.heightFillRatio * bounds.width;
    h = w / p.documentFrameRatio;
  } else {
    h = p.widthFillRatio * bounds.height;
    w = h * p.documentFrameRatio;
  }
  return {(bounds.width - w) / 2, (bounds.height - h) / 2, w, h};
}

Rect cutoutRectInFrame(const Rect& o, Size frame, int quarterTurns) {
  // Normalised rectangle of the turned frame, then pixels.
  Rect n = o;
  // Negative turns work too: -1 becomes 3. One turn takes {0.1, 0.2, 0.3, 0.4} to {0.4, 0.1, 0.4,
  // 0.3}.
  switch (((quarterTurns % 4) + 4) % 4) {
    case 1: n = {1 - o.y - o.height, o.x, o.height, o.width}; break;
    case 2: n = {1 - o.x - o.width, 1 - o.y - o.height, o.width, o.height}; break;
    case 3: n = {o.y, 1 - o.x - o.width, o.height, o.width}; break;
    default: break;
  }
  return {n.x * frame.width, n.y * frame.height, n.width * frame.width, n.height * frame.height};
}

Rect pageCropRect(const Rect& c) {
  const double m = 0.05 * c.height;
  return {c.x - m, c.y - m, c.width + 2 * m, c.height + 2 * m};
}

}  // namespace ardenlume
