/*
 * Each new outline joins a short history, and the one that agrees with the most others becomes the
 * candidate. A candidate away from the displayed outline is reported for display; one that matches
 * it advances the auto-scan count instead. The caller passes in the displayed outline every time,
 * so progress depends on it showing what it was given.
 */
#include "capture/rectangle_funnel.hpp"

namespace ardenlume {
namespace {

// The right and bottom edges are excluded: side 40 around 100 accepts 80 up to, but not including,
// 120.
bool inSquare(Point p, double side, Point centre) {
  const double half = side / 2;
  return centre.x - half <= p.x && p.x < centre.x + half && centre.y - half <= p.y && p.y < centre.y + half;
}

}  // namespace

bool isWithin(const Quadrilateral& q, double side, const Quadrilateral& other) {
  return inSquare(q.topLeft, side, other.topLeft) && inSquare(q.topRight, side, other.topRight) &&
         inSquare(q.bottomRight, side, other.bottomRight) && inSquare(q.bottomLeft, side, other.bottomLeft);
}

void RectangleFunnel::add(const Quadrilateral& rectangle, const std::optional<Quadrilateral>& displayed,
                          bool autoScanEnabled, const Completion& completion) {
  rectangles_.push_back({rectangle, 0});
  // With the default of 3, the first two outlines are only stored and the third is the first to be
  // scored.
  if (static_cast<int>(rectangles_.size()) < minNumberOfRectangles) return;
  if (static_cast<int>(rectangles_.size()) > maxNumberOfRectangles) rectangles_.pop_front();

  const Entry* chosen = best(displayed);
  if (chosen == nullptr) return;
  // A copy, since `chosen` points into the deque and a completion that calls add again could
  // remove that entry.
  const Quadrilateral outline = chosen->rectangle;
  if (!displayed || !isWithin(*displayed, autoScanMatchingThreshold, outline)) {
    if (completion) completion(AddResult::showOnly, outline);
    return;
  }
  if (autoScanEnabled) ++currentAutoScanPassCount;
  // The count must exceed the threshold: with 16, the 17th counted pass triggers the scan and
  // restarts the count.
  if (currentAutoScanPassCount > autoScanThreshold) {
    currentAutoScanPassCount = 0;
    if (completion) completion(AddResult::showAndAutoScan, outline);
  }
}

const RectangleFunnel::Entry* RectangleFunnel::best(const std::optional<Quadrilateral>& displayed) {
  // Scores are rebuilt on each call, as the history has changed. Each outline counts itself, so of
  // three outlines where only two agree, the scores are 2, 2 and 1.
  for (auto& entry : rectangles_) entry.matchingScore = 1;
  for (std::size_t i = 0; i < rectangles_.size(); ++i) {
    for (std::size_t j = i + 1; j < rectangles_.size(); ++j) {
      if (isWithin(rectangles_[j].rectangle, matchingThreshold, rectangles_[i].rectangle)) {
        ++rectangles_[i].matchingScore;
        ++rectangles_[j].matchingScore;
      }
    }
  }
  const Entry* chosen = nullptr;
  // Runs from newest to oldest, so a tie keeps the newer outline, unless only the older one is
  // near the displayed outline. That preference keeps the display from jumping between equally
  // good candidates.
  for (auto it = rectangles_.rbegin(); it != rectangles_.rend(); ++it) {
    if (chosen == nullptr || it->matchingScore > chosen->matchingScore) {
      chosen = &*it;
    } else if (it->matchingScore == chosen->matchingScore && displayed &&
               !isWithin(chosen->rectangle, matchingThreshold, *displayed) &&
               isWithin(it->rectangle, matchingThreshold, *displayed)) {
      chosen = &*it;
    }
  }
  return chosen;
}

}  // namespace ardenlume
