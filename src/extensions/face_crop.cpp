#include "extensions/image_helpers.hpp"
#include "platform/image_crop.hpp"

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
  return platform::cropped(image, Rect{left, top, right - left, bottom - top});
}

}  // namespace ardenlume
