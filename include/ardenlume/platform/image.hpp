#pragma once
// An immutable bitmap: 8-bit pixels in BGR (3 channels), BGRA (4) or grey (1)
// order, rows packed without padding, plus the orientation and scale a camera
// or picker attached to it. Images are shared by `ImagePtr`.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardenlume::platform {

enum class ImageOrientation { up, down, left, right, upMirrored, downMirrored, leftMirrored, rightMirrored };

class Image {
 public:
  Image() = default;
  Image(int width, int height, int channels, std::vector<std::uint8_t> pixels,
        ImageOrientation orientation = ImageOrientation::up, double scale = 1.0);

  [[nodiscard]] int width() const { return width_; }
  [[nodiscard]] int height() const { return height_; }
  [[nodiscard]] int channels() const { return channels_; }
  [[nodiscard]] const std::vector<std::uint8_t>& pixels() const { return pixels_; }
  [[nodiscard]] ImageOrientation orientation() const { return orientation_; }
  [[nodiscard]] double scale() const { return scale_; }
  // An image with no pixels (zero width or height), which no encoder accepts.
  [[nodiscard]] bool empty() const { return width_ <= 0 || height_ <= 0; }

  // The JPEG bytes of this image at `quality` in [0, 1] (1.0 is quality 100);
  // nothing for an empty image.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> jpegData(double quality) const;
  // Decodes JPEG bytes; nothing when they are not a JPEG image.
  [[nodiscard]] static std::optional<Image> fromJpeg(const std::vector<std::uint8_t>& bytes);
  // Decodes any format the platform reads (JPEG, PNG, JPEG 2000, ...).
  [[nodiscard]] static std::optional<Image> decode(const std::vector<std::uint8_t>& bytes);

 private:
  int width_ = 0;
  int height_ = 0;
  int channels_ = 3;
  std::vector<std::uint8_t> pixels_;
  ImageOrientation orientation_ = ImageOrientation::up;
  double scale_ = 1.0;
};

using ImagePtr = std::shared_ptr<const Image>;

// Standard base64 (RFC 4648 alphabet, "=" padding, no line breaks).
[[nodiscard]] std::string base64Encode(const std::vector<std::uint8_t>& bytes);
// Strict decoding: padded input of the standard alphabet only, no white space.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> base64Decode(const std::string& text);

// The kit's base64 form of an image: JPEG at quality 1.0, then base64; nothing
// without an image and the empty text when the encoder yields nothing.
[[nodiscard]] std::optional<std::string> jpegBase64(const ImagePtr& image);

}  // namespace ardenlume::platform
