/*
 * Turns each frame's detection into one Update: a found outline goes through the funnel, whose
 * callback decides what is shown and whether the photo is due, while a run of misses clears the
 * outline.
 */
#include "capture/document_outline_tracker.hpp"

#include "capture/outline_geometry.hpp"

namespace ardenlume {

DocumentOutlineTracker::Update DocumentOutlineTracker::handle(const std::optional<Quadrilateral>& outline,
                                                              Size frameSize, bool autoScanEnabled, bool editing) {
  Update update;
  update.frameSize = frameSize;
  if (!outline) {
    // The count rises before the comparison, so with a threshold of 6 the first six misses change
    // nothing and the seventh reports an empty outline.
    if (++noRectangleCount_ > kNoRectangleThreshold) {
      funnel_.currentAutoScanPassCount = 0;
      displayed_.reset();
      update.report = true;
    }
    return update;
  }
  noRectangleCount_ = 0;
  std::optional<Quadrilateral> shown;
  if (displayed_) shown = displayed_->rectangle;
  funnel_.add(*outline, shown, autoScanEnabled, [&](RectangleFunnel::AddResult result, const Quadrilateral& best) {
    update.report = true;
    update.outline = show({best, frameSize});
    update.capture = result == RectangleFunnel::AddResult::showAndAutoScan && autoScanEnabled && !editing;
  });
  return update;
}

Quadrilateral DocumentOutlineTracker::show(const RectangleDetectorResult& result) {
  displayed_ = result;
  return flippedVertically(result.rectangle, result.imageSize.height);
}

}  // namespace ardenlume
