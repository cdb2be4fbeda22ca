/*
 * Holds an image as a shared pointer to its first pixel plus size, channels and stride. Crops and
 * reoriented images are new headers on the same buffer, which lives until the last of them is
 * gone. Rows are reached through the stride, and only pixels() copies them out, counting each
 * copy.
 */
#include "ardenlume/platform/image.hpp"

#include <algorithm>

#include "platform/image_counters.hpp"

namespace ardenlume::platform {

ImageCounters& imageCounters() {
  static ImageCounters counters;
  return counters;
}

namespace {
bool validChannels(int channels) { return channels == 1 || channels == 3 || channels == 4; }
}  // namespace

Image::Image(int width, int height, int channels, std::vector<std::uint8_t> pixels,
             ImageOrientation orientation, double scale)
    : channels_(channels), orientation_(orientation), scale_(scale) {
  // Negative sizes are raised to 0 before the cast, which would otherwise turn -1 into a huge
  // unsigned number.
  const auto expected = static_cast<std::size_t>(std::max(width, 0)) *
                        static_cast<std::size_t>(std::max(height, 0)) *
                        static_cast<std::size_t>(std::max(channels, 0));
  // Inconsistent input becomes the empty image rather than an over-read later.
  if (pixels.size() != expected || expected == 0 || !validChannels(channels)) return;
  auto buffer = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
  // This pointer addresses the bytes but owns the vector, so any view made from it keeps the whole
  // buffer alive.
  first_ = std::shared_ptr<const std::uint8_t>(buffer, buffer->data());
  width_ = width;
  height_ = height;
  stride_ = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
}

Image::Image(int width, int height, int channels, std::shared_ptr<const std::uint8_t> first, std::size_t stride,
             ImageOrientation orientation, double scale)
    : channels_(channels), orientation_(orientation), scale_(scale) {
  if (!first || width <= 0 || height <= 0 || !validChannels(channels)) return;
  // A stride may be longer than a row but not shorter, or rows would overlap. A BGR view 100
  // pixels wide on a 640-pixel image has 300-byte rows 1920 bytes apart.
  if (stride < static_cast<std::size_t>(width) * static_cast<std::size_t>(channels)) return;
  first_ = std::move(first);
  width_ = width;
  height_ = height;
  stride_ = stride;
}

std::size_t Image::rowBytes() const {
  return static_cast<std::size_t>(std::max(width_, 0)) * static_cast<std::size_t>(channels_);
}

std::span<const std::uint8_t> Image::row(int y) const {
  if (empty() || y < 0 || y >= height_) return {};
  return {first_.get() + static_cast<std::size_t>(y) * stride_, rowBytes()};
}

std::vector<std::uint8_t> Image::pixels() const {
  if (empty()) return {};
  imageCounters().countCopy();
  std::vector<std::uint8_t> out;
  out.reserve(rowBytes() * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    // Taking row by row leaves out the gaps a view has between rows, so the result is tightly
    // packed.
    const auto r = row(y);
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

Image Image::region(int x, int y, int width, int height) const {
  if (empty()) return Image();
  // Both edges are clamped separately, so a part outside is cut off and not shifted in: x = -10
  // with width 50 gives columns 0 to 39.
  const int x0 = std::clamp(x, 0, width_), y0 = std::clamp(y, 0, height_);
  // In 64 bits: x + width may pass INT_MAX.
  const auto x1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(x) + width, 0, width_));
  const auto y1 = static_cast<int>(std::clamp<long long>(static_cast<long long>(y) + height, 0, height_));
  if (x1 <= x0 || y1 <= y0) return Image();
  const std::uint8_t* corner = first_.get() + static_cast<std::size_t>(y0) * stride_ +
                               static_cast<std::size_t>(x0) * static_cast<std::size_t>(channels_);
  return Image(x1 - x0, y1 - y0, channels_, std::shared_ptr<const std::uint8_t>(first_, corner), stride_, orientation_,
               scale_);
}

Image Image::withOrientation(ImageOrientation orientation) const {
  Image turned = *this;
  turned.orientation_ = orientation;
  return turned;
}

bool Image::sharesPixelsWith(const Image& other) const {
  if (!first_ || !other.first_) return false;
  // Owners are compared, not addresses, so two crops of one buffer count as sharing even when they
  // start at different pixels or do not overlap.
  return !first_.owner_before(other.first_) && !other.first_.owner_before(first_);
}

}  // namespace ardenlume::platform
