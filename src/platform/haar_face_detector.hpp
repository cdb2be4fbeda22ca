#pragma once
// Frontal faces with OpenCV's Haar cascade.

#include <filesystem>

#include "platform/cascade_face_detector.hpp"

namespace ardenlume::platform {

class HaarFaceDetector final : public CascadeFaceDetector {
 public:
  explicit HaarFaceDetector(std::filesystem::path cascadeFile);

  // The frontal-face cascade: haarcascades/ in the kit's resources, else the
  // one opencv-data installs; empty when neither exists.
  [[nodiscard]] static std::filesystem::path findCascade(const std::filesystem::path& resourceDirectory);
};

}  // namespace ardenlume::platform
