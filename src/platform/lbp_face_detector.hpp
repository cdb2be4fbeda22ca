#pragma once
// A quick face-presence check with OpenCV's LBP frontal-face cascade on a
// small copy of the picture, searching only the sizes a holder photo has on a
// document that fills the picture. Asked only whether there is a face, it looks
// where the photo is printed before the rest of the picture. Boxes are in the
// picture's own pixels.

#include <filesystem>

#include "platform/cascade_face_detector.hpp"

namespace ardenlume::platform {

class LbpFaceDetector final : public CascadeFaceDetector {
 public:
  explicit LbpFaceDetector(std::filesystem::path cascadeFile);

  // The LBP frontal-face cascade: lbpcascades/ in the kit's resources, else
  // the one opencv-data installs; empty when neither exists.
  [[nodiscard]] static std::filesystem::path findCascade(const std::filesystem::path& resourceDirectory);
};

}  // namespace ardenlume::platform
