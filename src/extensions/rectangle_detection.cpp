/*
 * Turns a detector's rectangle observations into one document outline in image pixels. For a still
 * image, detectRectangle brings the picture upright, builds a request and performs it at once, so
 * the answer arrives before it returns. The answer passes through two completions: the request's
 * own picks the best observation and scales it to pixels, and the one detectRectangle adds flips
 * it vertically. Corners thus go from normalised with a bottom-left origin, to pixels with the
 * same origin, to pixels from the top left.
 */
#include "extensions/rectangle_detection.hpp"

#include <cmath>

#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

double perimeter(const Quadrilateral& q) {
  const auto side = [](Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); };
  return side(q.topLeft, q.topRight) + side(q.topRight, q.bottomRight) + side(q.bottomRight, q.bottomLeft) +
         side(q.bottomLeft, q.topLeft);
}

Quadrilateral mapped(const Quadrilateral& q, const std::function<Point(Point)>& f) {
  return {f(q.topLeft), f(q.topRight), f(q.bottomRight), f(q.bottomLeft)};
}

}  // namespace

platform::RectangleDetectionSettings documentRectangleSettings() {
  platform::RectangleDetectionSettings settings;
  settings.maximumObservations = 1;
  // Lower than kDocumentConfidenceThreshold: an observation at 0.7 meets this setting, yet
  // selectRectangle still drops it.
  settings.minimumConfidence = 0.6F;
  settings.minimumSize = 0.4F;
  settings.minimumAspectRatio = 0.5F;
  settings.maximumAspectRatio = 0.9F;
  return settings;
}

std::optional<Quadrilateral> selectRectangle(const std::vector<platform::RectangleObservation>& observations) {
  std::optional<Quadrilateral> best;
  // Starts below zero so that even an outline of no length can become the first candidate.
  double bestPerimeter = -1;
  for (const auto& o : observations) {
    // Written as a negation so that a NaN confidence is skipped too; exactly 0.9F does not pass.
    if (!(o.confidence > kDocumentConfidenceThreshold)) continue;
    const Quadrilateral quad{o.topLeft, o.topRight, o.bottomRight, o.bottomLeft};
    // Measured in normalised units, before any scaling, so a tenth of the width counts as much as
    // a tenth of the height whatever the image's shape.
    const double p = perimeter(quad);
    if (p > bestPerimeter) {
      best = quad;
      bestPerimeter = p;
    }
  }
  return best;
}

void RectangleDetectionRequest::perform(platform::RectangleDetector& detector, const platform::Image& image) const {
  auto observations = detector.detectRectangles(image, settings);
  if (completion) completion(std::move(observations));
}

RectangleDetectionRequest makeRectangleDetectionRequest(QuadrilateralCompletion completion, double width,
                                                        double height) {
  RectangleDetectionRequest request;
  request.settings = documentRectangleSettings();
  request.completion = [completion = std::move(completion), width,
                        height](std::optional<std::vector<platform::RectangleObservation>> observations) {
    if (!completion) return;
    if (!observations) return completion(std::nullopt);
    const auto quad = selectRectangle(*observations);
    if (!quad) return completion(std::nullopt);
    completion(mapped(*quad, [&](Point p) { return Point{p.x * width, p.y * height}; }));
  };
  return request;
}

void detectRectangle(const platform::ImagePtr& image, platform::RectangleDetector& detector,
                     const QuadrilateralCompletion& completion) {
  if (!image || image->empty()) return;
  // The scaling and the flip below use these sides, so they must be those of the turned picture
  // and not of the stored one.
  const platform::ImagePtr upright = image->orientation() == platform::ImageOrientation::up
                                         ? image
                                         : platform::imageFromMat(platform::uprightMat(*image));
  const double width = upright->width();
  const double height = upright->height();
  // The lambda borrows `completion` and `height` by reference. That holds only because perform
  // calls it before this function returns; a request kept for later would need copies.
  const auto request = makeRectangleDetectionRequest(
      [&](std::optional<Quadrilateral> quad) {
        if (!completion) return;
        if (!quad) return completion(std::nullopt);
        // With a height of 3000, a corner 2400 above the bottom edge becomes y = 600 from the top.
        completion(mapped(*quad, [&](Point p) { return Point{p.x, height - p.y}; }));
      },
      width, height);
  request.perform(detector, *upright);
}

}  // namespace ardenlume
