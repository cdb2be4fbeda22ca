#pragma once
// Finding a document's outline in a camera frame or a still image.

#include <functional>
#include <optional>
#include <vector>

#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/recognition.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

using QuadrilateralCompletion = std::function<void(std::optional<Quadrilateral>)>;

// Only observations above this confidence count as a document.
inline constexpr float kDocumentConfidenceThreshold = 0.9F;

// One observation at most, confidence 0.6, at least 0.4 of the shorter side,
// aspect ratio 0.5 to 0.9.
[[nodiscard]] platform::RectangleDetectionSettings documentRectangleSettings();

// Of observations (normalised, origin bottom left), the one above the
// confidence threshold with the largest perimeter, the first on a tie.
[[nodiscard]] std::optional<Quadrilateral> selectRectangle(
    const std::vector<platform::RectangleObservation>& observations);

// A detection request: the document settings, and what to do with the
// detector's answer.
struct RectangleDetectionRequest {
  platform::RectangleDetectionSettings settings;
  std::function<void(std::optional<std::vector<platform::RectangleObservation>>)> completion;

  // Runs the detector on `image` and hands its answer to the completion, on
  // the calling thread.
  void perform(platform::RectangleDetector& detector, const platform::Image& image) const;
};

// A request whose completion receives the selected outline scaled to `width` x
// `height` (origin bottom left), or nothing.
[[nodiscard]] RectangleDetectionRequest makeRectangleDetectionRequest(QuadrilateralCompletion completion,
                                                                      double width, double height);

// The document outline of a still image in pixels of the upright image, origin
// top left, or nothing. Without an image the completion is not called.
void detectRectangle(const platform::ImagePtr& image, platform::RectangleDetector& detector,
                     const QuadrilateralCompletion& completion);

}  // namespace ardenlume
