#pragma once
// Document rectangles from OpenCV edge contours.

#include "ardenlume/platform/recognition.hpp"

namespace ardenlume::platform {

// Finds convex four-sided outlines among the edges of a downscaled copy,
// straightens each side with a line fit, and rates each outline by the share of
// its contour lying on the fitted sides, so the same image always gives the
// same confidence.
class ContourRectangleDetector final : public RectangleDetector {
 public:
  [[nodiscard]] std::optional<std::vector<RectangleObservation>> detectRectangles(
      const Image& image, const RectangleDetectionSettings& settings) override;
};

}  // namespace ardenlume::platform
