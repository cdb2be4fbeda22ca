#include "capture/text_region.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/opencv_image.hpp"

namespace ardenlume {

void detectTextRegion(const platform::ImagePtr& image, platform::TextRecognizer& recognizer,
                      const std::function<void(platform::ImagePtr)>& completion) {
  if (!completion) return;
  if (!image || image->empty()) return completion(nullptr);
  const auto boxes = recognizer.detectTextRectangles(*image);
  if (!boxes) return completion(nullptr);
  const double W = image->width(), H = image->height();
  std::optional<Rect> band;
  for (const Rect& box : *boxes) {
    // Normalised with the origin at the bottom left, to pixels from the top left.
    const Rect pixels{box.x * W, (1 - box.y - box.height) * H, box.width * W, box.height * H};
    if (!(pixels.width > 0.8 * W)) continue;
    if (!band) {
      band = pixels;
      continue;
    }
    const double left = std::min(band->minX(), pixels.minX()), top = std::min(band->minY(), pixels.minY());
    const double right = std::max(band->maxX(), pixels.maxX()), bottom = std::max(band->maxY(), pixels.maxY());
    band = Rect{left, top, right - left, bottom - top};
  }
  if (!band || band->height > 0.35 * H) return completion(nullptr);
  const Rect clipped = intersection(*band, Rect{0, 0, W, H});
  if (clipped.isEmpty()) return completion(nullptr);
  const int x0 = static_cast<int>(std::floor(clipped.minX())), y0 = static_cast<int>(std::floor(clipped.minY()));
  const int x1 = static_cast<int>(std::ceil(clipped.maxX())), y1 = static_cast<int>(std::ceil(clipped.maxY()));
  completion(platform::imageFromMat(platform::matView(*image)(cv::Rect(x0, y0, x1 - x0, y1 - y0))));
}

}  // namespace ardenlume
