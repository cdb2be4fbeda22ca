#pragma once
// An immutable bitmap: 8-bit pixels in BGR (3 channels), BGRA (4) or grey (1)
// order, plus the orientation and scale a camera or picker attached to it.
// The pixels live in a shared buffer; an image is a region of it (a first
// pixel and a row stride), so a crop is a view onto the same buffer, never a
// copy. Nobody writes into a buffer once an image shares it. Images are
// shared by `ImagePtr`.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"

namespace ardenlume::platform {

enum class ImageOrientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };

class ARDENLUME_EXPORT Image {
 public:
  Image() = default;
  // Takes `pixels` as packed rows; pixels that do not fit the size make the
  // empty image.
  Image(int width, int height, int channels, std::vector<std::uint8_t> pixels,
        ImageOrientation orientation = ImageOrientation::up, double scale = 1.0);
  // A view onto pixels someone else owns: `first` points at the top-left
  // pixel and keeps the buffer alive; rows are `stride` bytes apart. A null
  // buffer or a stride shorter than a row makes the empty image.
  Image(int width, int height, int channels, std::shared_ptr<const std::uint8_t> first, std::size_t stride,
        ImageOrientation orientation = ImageOrientation::up, double scale = 1.0);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int channels() const { return channels_; }
  [[nodiscard]] ImageOrientation orientation() const { return orientation_; }
  [[nodiscard]] double scale() const { return scale_; }
  // An image with no pixels (zero width or height), which no encoder accepts.
  [[nodiscard]] bool empty() const { return width_ <= 0 || height_ <= 0; }

  // The top-left pixel and the distance between rows in bytes.
  [[nodiscard]] const std::uint8_t* data() const { return first_.get(); }
  [[nodiscard]] std::size_t stride() const { return stride_; }
  [[nodiscard]] std::size_t rowBytes() const;
  // Row `y` (0 <= y < height) without copying.
  [[nodiscard]] std::span<const std::uint8_t> row(int y) const;
  // True when rows follow each other without a gap.
  [[nodiscard]] bool isContiguous() const { return stride_ == rowBytes(); }
  // A packed copy of the pixels, row after row; for comparisons and for
  // callers that need a vector of their own.
  [[nodiscard]] std::vector<std::uint8_t> pixels() const;

  // The region x, y, width, height of the stored pixels, clipped to the
  // image, as a view onto the same buffer with this image's orientation and
  // scale; the empty image when nothing is left.
  [[nodiscard]] Image region(int x, int y, int width, int height) const;
  // The same pixels (a view) with another orientation and the same scale.
  [[nodiscard]] Image withOrientation(ImageOrientation orientation) const;
  // True when both images are views onto one buffer.
  [[nodiscard]] bool sharesPixelsWith(const Image& other) const;

  // The JPEG bytes of this image at `quality` in [0, 1] (1.0 is quality 100);
  // nothing for an empty image.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> jpegData(double quality) const;
  // Decodes JPEG bytes; nothing when they are not a JPEG image.
  [[nodiscard]] static std::optional<Image> fromJpeg(const std::vector<std::uint8_t>& bytes);
  // Decodes JPEG, JPEG 2000 or PNG, told apart by their signatures; nothing
  // for other bytes, damaged images and images of more than 40 megapixels.
  [[nodiscard]] static std::optional<Image> decode(const std::vector<std::uint8_t>& bytes);

 private:
  int width_ = 0;
  int height_ = 0;
  int channels_ = 3;
  std::shared_ptr<const std::uint8_t> first_;
  std::size_t stride_ = 0;
  ImageOrientation orientation_ = ImageOrientation::up;
  double scale_ = 1.0;
};

using ImagePtr = std::shared_ptr<const Image>;

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
[[nodiscard]] ARDENLUME_EXPORT std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Strict decoding: padded input of the standard alphabet only, no white space.
[[nodiscard]] ARDENLUME_EXPORT std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);

// The kit's base64 form of an image: JPEG at quality 1.0, then base64; nothing
// without an image and the empty text when the encoder yields nothing.
[[nodiscard]] ARDENLUME_EXPORT std::optional<std::string> jpegBase64(const ImagePtr& image);

}  // namespace ardenlume::platform
