/*
 * Decodes image bytes to BGR, JPEG through TurboJPEG and the rest through OpenCV, chosen by the
 * first two bytes. Empty or undecodable input gives nothing.
 */
#include <turbojpeg.h>

#include <opencv2/imgcodecs.hpp>

#include "ardenlume/platform/image.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {

std::optional<Image> Image::fromJpeg(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return std::nullopt;
  tjhandle handle = tjInitDecompress();
  if (handle == nullptr) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  std::optional<Image> result;
  if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                          &colorspace) == 0 &&
      width > 0 && height > 0) {
    // The size comes from the header that was just read. A pitch of 0 below means rows without
    // gaps, which matches the exact length the Image constructor demands.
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
  // A JPEG that fails is not tried again with OpenCV.
  if (bytes.size() > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) return fromJpeg(bytes);
  try {
    cv::Mat mat = cv::imdecode(bytes, cv::IMREAD_COLOR);
    if (mat.empty()) return std::nullopt;
    // The decoder's buffer becomes the image's: no copy.
    const ImagePtr image = imageFromMat(std::move(mat));
    // Copying the Image copies its header, and the pixels stay shared.
    return *image;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

}  // namespace ardenlume::platform
