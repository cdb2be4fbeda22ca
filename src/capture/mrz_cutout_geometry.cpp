#include "capture/mrz_cutout_geometry.hpp"

namespace ardenlume {

Rect cutoutRect(Size bounds, const CutoutParameters& p) {
  double w = 0, h = 0;
  if (bounds.height > bounds.width) {
    w = p.heightFillRatio * bounds.width;
    h = w / p.documentFrameRatio;
  } else {
    h = p.widthFillRatio * bounds.height;
    w = h * p.documentFrameRatio;
  }
  return {(bounds.width - w) / 2, (bounds.height - h) / 2, w, h};
}

Rect cutoutRectInFrame(const Rect& o, Size frame, bool portraitFrames) {
  if (!portraitFrames) return {o.x * frame.width, o.y * frame.height, o.width * frame.width, o.height * frame.height};
  // A portrait frame is the sensor turned a quarter clockwise: its x runs
  // against the sensor's y, its y along the sensor's x.
  return {(1 - o.y - o.height) * frame.width, o.x * frame.height, o.height * frame.width, o.width * frame.height};
}

Rect pageCropRect(const Rect& c) {
  const double m = 0.05 * c.height;
  return {c.x - m, c.y - m, c.width + 2 * m, c.height + 2 * m};
}

}  // namespace ardenlume
