#pragma once
// Frontal faces with OpenCV's Haar cascade.

#include <filesystem>

#include "ardenlume/platform/recognition.hpp"

namespace ardenlume::platform {

class HaarFaceDetector final : public FaceDetector {
 public:
  explicit HaarFaceDetector(std::filesystem::path cascadeFile);

  // The frontal-face cascade: haarcascades/ in the kit's resources, else the
  // one opencv-data installs; empty when neither exists.
  [[nodiscard]] static std::filesystem::path findCascade(const std::filesystem::path& resourceDirectory);

  // Searched at a reduced size for speed; largest face first.
  [[nodiscard]] std::vector<Rect> detectFaces(const Image& image) override;

 private:
  std::filesystem::path cascadeFile_;
};

}  // namespace ardenlume::platform
