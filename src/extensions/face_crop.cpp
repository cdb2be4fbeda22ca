#include <algorithm>
#include <cmath>

#include "extensions/image_helpers.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume {

platform::ImagePtr cropFace(const platform::ImagePtr& image, platform::FaceDetector& detector) {
  if (!image || image->empty()) return nullptr;
  const auto faces = detector.detectFaces(*image);
  if (faces.empty()) return nullptr;
  const Rect& face = faces.front();
  // Room for hair and shoulders: the box grows more above the face than below.
  const double left = face.x - 30;
  const double top = face.y - 135;
  const double right = face.x + face.width + 30;
  const double bottom = face.y + face.height + 35;
  const int x0 = std::clamp(static_cast<int>(std::floor(left)), 0, image->width());
  const int y0 = std::clamp(static_cast<int>(std::floor(top)), 0, image->height());
  const int x1 = std::clamp(static_cast<int>(std::ceil(right)), 0, image->width());
  const int y1 = std::clamp(static_cast<int>(std::ceil(bottom)), 0, image->height());
  if (x1 <= x0 || y1 <= y0) return nullptr;
  const cv::Mat crop = platform::matView(*image)(cv::Rect(x0, y0, x1 - x0, y1 - y0));
  return platform::imageFromMat(crop);
}

}  // namespace ardenlume
