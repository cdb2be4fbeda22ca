#include "ardenlume/platform/image.hpp"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>

namespace ardenlume::platform {

Image::Image(int width, int height, int channels, std::vector<std::uint8_t> pixels,
             ImageOrientation orientation, double scale)
    : width_(width), height_(height), channels_(channels), pixels_(std::move(pixels)),
      orientation_(orientation), scale_(scale) {
  const auto expected = static_cast<std::size_t>(std::max(width, 0)) *
                        static_cast<std::size_t>(std::max(height, 0)) *
                        static_cast<std::size_t>(std::max(channels, 0));
  if (pixels_.size() != expected || (channels != 1 && channels != 3 && channels != 4)) {
    // Inconsistent input becomes the empty image rather than an over-read later.
    width_ = height_ = 0;
    pixels_.clear();
  }
}

std::optional<std::vector<std::uint8_t>> Image::jpegData(double quality) const {
  if (empty()) return std::nullopt;
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return std::nullopt;
  const int pixelFormat = channels_ == 1 ? TJPF_GRAY : channels_ == 3 ? TJPF_BGR : TJPF_BGRA;
  const int subsampling = channels_ == 1 ? TJSAMP_GRAY : TJSAMP_420;
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(handle, pixels_.data(), width_, 0, height_, pixelFormat, &out, &size,
                             subsampling, q, TJFLAG_ACCURATEDCT);
  std::optional<std::vector<std::uint8_t>> result;
  if (rc == 0 && out != nullptr) result.emplace(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return result;
}

std::optional<Image> Image::fromJpeg(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  tjhandle handle = tjInitDecompress();
  if (handle == nullptr) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  std::optional<Image> result;
  if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                          &colorspace) == 0 &&
      width > 0 && height > 0) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
    if (tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), width, 0, height,
                      TJPF_BGR, TJFLAG_ACCURATEDCT) == 0) {
      result.emplace(width, height, 3, std::move(pixels));
    }
  }
  tjDestroy(handle);
  return result;
}

std::optional<Image> Image::decode(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return fromJpeg(bytes);
  try {
    cv::Mat mat = cv::imdecode(bytes, cv::IMREAD_COLOR);
    if (mat.empty()) return std::nullopt;
    if (!mat.isContinuous()) mat = mat.clone();
    std::vector<std::uint8_t> pixels(mat.data, mat.data + mat.total() * mat.elemSize());
    return Image(mat.cols, mat.rows, 3, std::move(pixels));
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> jpegBase64(const ImagePtr& image) {
  if (!image) return std::nullopt;
  auto jpeg = image->jpegData(1.0);
  if (!jpeg) return std::string();
  return base64Encode(*jpeg);
}

}  // namespace ardenlume::platform
