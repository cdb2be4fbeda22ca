/*
 * Carries pixels between Image and cv::Mat, sharing buffers where ownership allows. matView()
 * lends an image's pixels, uprightMat() builds on that view, and imageFromMat() goes the other way
 * by adopting or copying a matrix. OpenCV exceptions caught here become an empty image or matrix,
 * so callers must check for empty.
 */
#include "platform/opencv_image.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/image_counters.hpp"

namespace ardenlume::platform {

cv::Mat matView(const Image& image) {
  if (image.empty()) return {};
  // The constructor takes only a non-const pointer, hence the cast. The view owns nothing, so
  // handing it to imageFromMat() makes a copy.
  return cv::Mat(image.height(), image.width(), CV_8UC(image.channels()), const_cast<std::uint8_t*>(image.data()),
                 image.stride());
}

ImagePtr imageFromMat(cv::Mat mat, ImageOrientation orientation, double scale) {
  if (mat.empty() || mat.dims != 2) return std::make_shared<const Image>();
  const int channels = mat.channels();
  if (channels != 1 && channels != 3 && channels != 4) return std::make_shared<const Image>();
  try {
    if (mat.depth() != CV_8U) {
      cv::Mat eight;
      // Values are saturated, not scaled: a 16-bit 300 becomes 255. The result is a fresh buffer,
      // so it needs no second copy below.
      mat.convertTo(eight, CV_8U);
      mat = std::move(eight);
    }
    // Adopt only a buffer the matrix owns alone: a matrix over someone
    // else's memory (no u) or one shared with another header may change
    // under us.
    if (mat.u == nullptr || mat.u->refcount != 1) {
      imageCounters().countCopy();
      mat = mat.clone();
    }
  } catch (const cv::Exception&) {
    return std::make_shared<const Image>();
  }
  auto holder = std::make_shared<const cv::Mat>(std::move(mat));
  // This pointer aims at the pixels but shares the holder's count, so the matrix lives as long as
  // the image keeps it.
  std::shared_ptr<const std::uint8_t> first(holder, holder->data);
  return std::make_shared<const Image>(holder->cols, holder->rows, channels, std::move(first), holder->step[0],
                                       orientation, scale);
}

cv::Mat uprightMat(const Image& image) {
  cv::Mat stored = matView(image);
  if (stored.empty()) return stored;
  cv::Mat out;
  try {
    switch (image.orientation()) {
      case ImageOrientation::up: return stored;
      case ImageOrientation::down: cv::rotate(stored, out, cv::ROTATE_180); break;
      case ImageOrientation::left: cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
      case ImageOrientation::right: cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE); break;
      case ImageOrientation::upMirrored: cv::flip(stored, out, 1); break;
      case ImageOrientation::downMirrored: cv::flip(stored, out, 0); break;
      case ImageOrientation::leftMirrored: cv::transpose(stored, out); break;
      case ImageOrientation::rightMirrored:
        // Transposing and then flipping both ways mirrors across the other diagonal: rows 1 2 / 3
        // 4 become 1 3 / 2 4, then 4 2 / 3 1.
        cv::transpose(stored, out);
        cv::flip(out, out, -1);
        break;
    }
  } catch (const cv::Exception&) {
    return {};  // out of memory: callers treat an empty matrix as no image
  }
  return out;
}

cv::Mat greyMat(const cv::Mat& mat) {
  if (mat.empty() || mat.channels() == 1) return mat;
  cv::Mat grey;
  try {
    cv::cvtColor(mat, grey, mat.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  } catch (const cv::Exception&) {
    return {};
  }
  return grey;
}

// A share from 0.25 to 0.5 of a width of 10 covers pixels 2 to 5, a width of 3. The far edges are
// clamped to no less than the near ones, so a share outside the picture gives an empty rectangle,
// not a negative size.
cv::Rect pixelsOfShare(const Rect& share, cv::Size size) {
  const int x0 = std::clamp(static_cast<int>(std::floor(share.minX() * size.width)), 0, size.width);
  const int y0 = std::clamp(static_cast<int>(std::floor(share.minY() * size.height)), 0, size.height);
  const int x1 = std::clamp(static_cast<int>(std::ceil(share.maxX() * size.width)), x0, size.width);
  const int y1 = std::clamp(static_cast<int>(std::ceil(share.maxY() * size.height)), y0, size.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace ardenlume::platform
