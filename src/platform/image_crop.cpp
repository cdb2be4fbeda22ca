/*
 * Crops an image to a rectangle with fractional edges by clipping it, widening it to whole pixels
 * and taking that region.
 */
#include "platform/image_crop.hpp"

#include <cmath>

namespace ardenlume::platform {

ImagePtr cropped(const ImagePtr& image, const Rect& rect) {
  if (!image || image->empty()) return nullptr;
  const Rect clipped = intersection(rect, {0, 0, static_cast<double>(image->width()), static_cast<double>(image->height())});
  if (clipped.isEmpty()) return nullptr;
  // Partly covered pixels are kept: edges at 10.4 and 20.2 become 10 and 21, a width of 11.
  const int x0 = static_cast<int>(std::floor(clipped.minX()));
  const int y0 = static_cast<int>(std::floor(clipped.minY()));
  const int x1 = static_cast<int>(std::ceil(clipped.maxX()));
  const int y1 = static_cast<int>(std::ceil(clipped.maxY()));
  if (x1 <= x0 || y1 <= y0) return nullptr;
  return std::make_shared<const Image>(image->region(x0, y0, x1 - x0, y1 - y0));
}

}  // namespace ardenlume::platform
