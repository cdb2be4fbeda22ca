#pragma once
// Stateless image operations shared by the capture screens, the flows and the
// service client.

#include "ardenlume/platform/image.hpp"

namespace ardenlume {

// Shrinks an image so its best-quality JPEG fits in `megabytes` decimal
// megabytes: one scaling pass by limit/size (the result may still be larger);
// the image itself when it already fits, cannot be encoded, or the limit is 0
// or less.
[[nodiscard]] platform::ImagePtr compressedToMegabytes(const platform::ImagePtr& image, int megabytes);

// The image redrawn at `factor` times its size in both directions; `opaque`
// drops transparency.
[[nodiscard]] platform::ImagePtr scaled(const platform::ImagePtr& image, bool opaque, double factor);

}  // namespace ardenlume
