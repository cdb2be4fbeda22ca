#include "platform/opencv_image.hpp"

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

}  // namespace ardenlume::platform
