#pragma once
// Frontal faces with an OpenCV cascade, searched on a reduced grey copy of the
// picture within a range of face sizes. Boxes are in the picture's own pixels.

#include <filesystem>

#include "ardenlume/platform/recognition.hpp"

namespace ardenlume::platform {

struct CascadeSearch {
  // The picture is reduced until this side is at most `workingSize` pixels.
  enum class Side { width, longest } reducedSide = Side::longest;
  double workingSize = 400.0;
  double scaleFactor = 1.1;
  int minNeighbours = 3;
  // Face sizes searched, as shares of the reduced picture's shorter side
  // (never below the cascade's 24-pixel window); no upper bound when 0.
  double smallestFace = 0.1;
  double largestFace = 0.0;
  // Where a face is expected, as shares of the picture's sides: asked only
  // whether there is a face, the detector looks there first and searches the
  // rest of the picture only when none is there. The whole picture by default.
  Rect expectedArea{0, 0, 1, 1};
  // The face sizes most holder photos have, as shares like the above: only
  // those are searched there, which costs a fraction of the whole range; when
  // none is there, the whole picture in those sizes (a photo away from its
  // usual place is still most often of a usual size), and in all sizes only
  // when none is found either. Off when the largest is 0.
  double likelySmallest = 0.0;
  double likelyLargest = 0.0;
};

class CascadeFaceDetector : public FaceDetector {
 public:
  CascadeFaceDetector(std::filesystem::path cascadeFile, CascadeSearch search);

  // Largest face first, from the whole picture; empty without a cascade.
  [[nodiscard]] std::vector<Rect> detectFaces(const Image& image) override;
  [[nodiscard]] bool containsFace(const Image& image) override;

 private:
  // Faces in the expected area when `expectedAreaFirst` and it has any, else
  // in the whole picture.
  [[nodiscard]] std::vector<Rect> search(const Image& image, bool expectedAreaFirst);

  std::filesystem::path cascadeFile_;
  CascadeSearch search_;
};

}  // namespace ardenlume::platform
