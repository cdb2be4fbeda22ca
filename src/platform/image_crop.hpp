#pragma once
// Cropping a bitmap to a rectangle the way the platform does: the rectangle is
// intersected with the image and grown to whole pixels.

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

// The pixels of `image` inside `rect` (pixels of the image as stored); null
// when the two do not overlap.
[[nodiscard]] ImagePtr cropped(const ImagePtr& image, const Rect& rect);

}  // namespace ardenlume::platform
