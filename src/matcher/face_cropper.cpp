/*
 * Turns the detector's face boxes into cropped images. crop() converts each box to the normalised
 * form that faceCropRect() expects, gets back a widened pixel rectangle and cuts it from the
 * bitmap. Missing images and detector errors become a failure result.
 */
#include "matcher/face_cropper.hpp"

#include <exception>

#include "platform/image_crop.hpp"

namespace ardenlume {

// In a 1000 by 1000 bitmap, a 100 by 100 face at pixel (200, 300) arrives as {0.2, 0.6, 0.1, 0.1}.
// It becomes x 160, y 240, width 180, height 220: 40 pixels more on the left and right, 60 more
// above and below.
std::optional<Rect> faceCropRect(const Rect& box, Size bitmap) {
  const double x = box.x * bitmap.width;
  const double w = box.width * bitmap.width;
  const double h = box.height * bitmap.height;
  const double y = (1 - box.y) * bitmap.height - h;
  // The margins are fractions of the face's position, not of its size.
  const Rect clipped = intersection({x - 0.2 * x, y - 0.2 * y, w + 0.4 * x, h + 0.4 * y},
                                    {0, 0, bitmap.width, bitmap.height});
  if (clipped.isEmpty()) return std::nullopt;
  return clipped;
}

void FaceCropper::crop(platform::FaceDetector& detector, const std::function<void(FaceCropResult)>& completion) const {
  FaceCropResult result;
  if (!image_ || image_->empty()) {
    result.kind = FaceCropResult::Kind::failure;
    result.error = "the image has no bitmap";
    completion(std::move(result));
    return;
  }
  std::vector<Rect> boxes;
  try {
    boxes = detector.detectFaces(*image_);
  } catch (const std::exception& e) {
    result.kind = FaceCropResult::Kind::failure;
    result.error = e.what();
    completion(std::move(result));
    return;
  }
  const Size bitmap{static_cast<double>(image_->width()), static_cast<double>(image_->height())};
  for (const Rect& face : boxes) {
    // The detector answers in pixels from the top left; the crop rule is
    // written for boxes normalised from the bottom left.
    const Rect normalized{face.x / bitmap.width, 1 - (face.y + face.height) / bitmap.height,
                          face.width / bitmap.width, face.height / bitmap.height};
    if (auto rect = faceCropRect(normalized, bitmap)) {
      if (auto cropped = platform::cropped(image_, *rect)) result.faces.push_back(std::move(cropped));
    }
  }
  // Boxes without a usable crop were skipped, so notFound can also follow when the detector did
  // return boxes.
  result.kind = result.faces.empty() ? FaceCropResult::Kind::notFound : FaceCropResult::Kind::success;
  completion(std::move(result));
}

}  // namespace ardenlume
