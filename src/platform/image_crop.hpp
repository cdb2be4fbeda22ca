#pragma once
// The kit's one crop: face, text band and page crops all go through it.

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

// The pixels of `image` inside `rect` (pixels of the image as stored),
// intersected with the image and grown to whole pixels: a view onto the same
// buffer that keeps the image's orientation and scale. Null when the two do
// not overlap.
[[nodiscard]] ImagePtr cropped(const ImagePtr& image, const Rect& rect);

}  // namespace ardenlume::platform
