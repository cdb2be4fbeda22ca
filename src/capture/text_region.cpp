#include "capture/text_region.hpp"

#include <algorithm>
#include <optional>

#include "platform/image_crop.hpp"

namespace ardenlume {
namespace {

constexpr double kMinimumLineWidth = 0.5;

}  // namespace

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
    // Zone lines run across eight to nine tenths of the page, and the page
    // may fill as little as seven tenths of the cut-out: a small card's lines
    // may span little more than half of it.
    if (!(pixels.width > kMinimumLineWidth * W)) continue;
    if (!band) {
      band = pixels;
      continue;
    }
    const double left = std::min(band->minX(), pixels.minX()), top = std::min(band->minY(), pixels.minY());
    const double right = std::max(band->maxX(), pixels.maxX()), bottom = std::max(band->maxY(), pixels.maxY());
    band = Rect{left, top, right - left, bottom - top};
  }
  if (!band || band->height > 0.35 * H) return completion(nullptr);
  completion(platform::cropped(image, *band));
}

}  // namespace ardenlume
