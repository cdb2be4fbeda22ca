#include "platform/opencv_image.hpp"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace ardenlume::platform {

cv::Mat matView(const Image& image) {
  if (image.empty()) return {};
  return cv::Mat(image.height(), image.width(), CV_8UC(image.channels()),
                 const_cast<std::uint8_t*>(image.pixels().data()));
}

ImagePtr imageFromMat(const cv::Mat& mat, ImageOrientation orientation, double scale) {
  if (mat.empty()) return std::make_shared<const Image>();
  cv::Mat eight = mat;
  if (mat.depth() != CV_8U) mat.convertTo(eight, CV_8U);
  if (!eight.isContinuous()) eight = eight.clone();
  std::vector<std::uint8_t> pixels(eight.data, eight.data + eight.total() * eight.elemSize());
  return std::make_shared<const Image>(eight.cols, eight.rows, eight.channels(), std::move(pixels), orientation, scale);
}

cv::Mat uprightMat(const Image& image) {
  cv::Mat stored = matView(image);
  if (stored.empty()) return stored;
  cv::Mat out;
  switch (image.orientation()) {
    case ImageOrientation::up: return stored;
    case ImageOrientation::down: cv::rotate(stored, out, cv::ROTATE_180); break;
    case ImageOrientation::left: cv::rotate(stored, out, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    case ImageOrientation::right: cv::rotate(stored, out, cv::ROTATE_90_CLOCKWISE); break;
    case ImageOrientation::upMirrored: cv::flip(stored, out, 1); break;
    case ImageOrientation::downMirrored: cv::flip(stored, out, 0); break;
    case ImageOrientation::leftMirrored: cv::transpose(stored, out); break;
    case ImageOrientation::rightMirrored:
      cv::transpose(stored, out);
      cv::flip(out, out, -1);
      break;
  }
  return out;
}

cv::Mat greyMat(const cv::Mat& mat) {
  if (mat.empty() || mat.channels() == 1) return mat;
  cv::Mat grey;
  cv::cvtColor(mat, grey, mat.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
  return grey;
}

}  // namespace ardenlume::platform
