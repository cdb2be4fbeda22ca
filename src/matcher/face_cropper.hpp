#pragma once
// The face crops of a selfie: every face the detector finds, with a margin
// around it that grows with the face's distance from the image's top-left
// corner (a fifth of its x and y position), cut from the bitmap as stored.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/recognition.hpp"

namespace ardenlume {

struct FaceCropResult {
  enum class Kind { success, failure, notFound };
  Kind kind = Kind::notFound;
  std::vector<platform::ImagePtr> faces;  // success: in the detector's order
  std::string error;                      // failure
};

// The crop of a face whose box is normalised to the bitmap (origin bottom
// left), in pixels of a `bitmap`-sized image (origin top left), clipped to
// it; nothing when the two do not overlap.
[[nodiscard]] std::optional<Rect> faceCropRect(const Rect& normalizedBox, Size bitmap);

class FaceCropper {
 public:
  explicit FaceCropper(platform::ImagePtr image) : image_(std::move(image)) {}
  // Detects on the calling thread and answers once, before returning.
  void crop(platform::FaceDetector& detector, const std::function<void(FaceCropResult)>& completion) const;

 private:
  platform::ImagePtr image_;
};

}  // namespace ardenlume
