#pragma once
// The size a screen shows an image at: upright, in points.

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

// Width and height after the image's orientation is applied, divided by its
// scale (a quarter-turned photo swaps its stored sides).
[[nodiscard]] inline Size pointSize(const platform::Image& image) {
  using platform::ImageOrientation;
  const auto o = image.orientation();
  const bool quarterTurn = o == ImageOrientation::left || o == ImageOrientation::right ||
                           o == ImageOrientation::leftMirrored || o == ImageOrientation::rightMirrored;
  const double scale = image.scale() > 0 ? image.scale() : 1.0;
  const double w = image.width() / scale, h = image.height() / scale;
  return quarterTurn ? Size{h, w} : Size{w, h};
}

}  // namespace ardenlume
