#include "extensions/image_helpers.hpp"

#include <cmath>
#include <new>
#include <opencv2/imgproc.hpp>

#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

// Sides beyond this are no picture the kit sends or shows.
constexpr double kMaxScaledSide = 32768.0;

}  // namespace


platform::ImagePtr compressedToMegabytes(const platform::ImagePtr& image, int megabytes) {
  if (!image || megabytes <= 0) return image;
  const double limit = static_cast<double>(megabytes) * 1'000'000.0;
  const auto jpeg = image->jpegData(1.0);
  if (!jpeg) return image;
  const auto shrunk = shrunkToLimit(image, limit, static_cast<double>(jpeg->size()));
  return shrunk ? shrunk : image;
}

std::optional<std::vector<std::uint8_t>> jpegForUpload(const platform::ImagePtr& image, int megabytes) {
  if (!image) return std::nullopt;
  auto jpeg = image->jpegData(1.0);
  if (!jpeg || megabytes <= 0) return jpeg;
  const double limit = static_cast<double>(megabytes) * 1'000'000.0;
  const auto shrunk = shrunkToLimit(image, limit, static_cast<double>(jpeg->size()));
  if (!shrunk || shrunk == image) return jpeg;
  return shrunk->jpegData(1.0);
}

platform::ImagePtr shrunkToLimit(const platform::ImagePtr& image, double limitBytes, double encodedBytes) {
  if (encodedBytes <= limitBytes) return image;
  return scaled(image, true, limitBytes / encodedBytes);
}

platform::ImagePtr scaled(const platform::ImagePtr& image, bool opaque, double factor) {
  if (!image || image->empty()) return image;
  // A factor no size can come from gives no image rather than an overflow.
  if (!std::isfinite(factor) || factor <= 0.0 || image->width() * factor > kMaxScaledSide ||
      image->height() * factor > kMaxScaledSide) {
    return nullptr;
  }
  const int width = std::max(1, static_cast<int>(std::lround(image->width() * factor)));
  const int height = std::max(1, static_cast<int>(std::lround(image->height() * factor)));
  cv::Mat source = platform::matView(*image);
  cv::Mat out;
  try {
    if (factor < 0.5) {
      // Area averaging by a whole factor has a fast path; doing most of a large
      // reduction that way and the rest on the small result is several times
      // quicker than one pass at the exact factor, and looks the same.
      const int whole = static_cast<int>(std::min(1.0 / factor, 65536.0));
      cv::Mat reduced;
      cv::resize(source, reduced, cv::Size(std::max(1, image->width() / whole), std::max(1, image->height() / whole)),
                 0, 0, cv::INTER_AREA);
      source = reduced;
    }
    cv::resize(source, out, cv::Size(width, height), 0, 0, factor < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
    if (opaque && out.channels() == 4) cv::cvtColor(out, out, cv::COLOR_BGRA2BGR);
  } catch (const cv::Exception&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return platform::imageFromMat(std::move(out), image->orientation(), image->scale());
}

}  // namespace ardenlume
