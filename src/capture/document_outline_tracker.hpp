#pragma once
// The document camera's outline bookkeeping for one stream of frames: the
// funnel, the outline on screen and the count of frames without an outline.
// Used on one queue only (the frame queue).

#include <optional>

#include "capture/rectangle_funnel.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

// An outline in frame pixels with the origin bottom left, as the detector
// gives it, and the frame's size.
struct RectangleDetectorResult {
  Quadrilateral rectangle;
  Size imageSize;
};

class DocumentOutlineTracker {
 public:
  // More consecutive frames than this without an outline clear the one shown.
  static constexpr int kNoRectangleThreshold = 6;

  struct Update {
    bool report = false;                   // the screen is told of `outline`
    std::optional<Quadrilateral> outline;  // origin top left; nothing clears it
    Size frameSize;
    bool capture = false;                  // the photo is due
  };

  // One frame's detection: its outline (origin bottom left) or nothing.
  [[nodiscard]] Update handle(const std::optional<Quadrilateral>& outline, Size frameSize, bool autoScanEnabled,
                              bool editing);
  // Makes `result` the displayed outline; the outline for the screen (origin top left).
  Quadrilateral show(const RectangleDetectorResult& result);
  void resetPassCount() { funnel_.currentAutoScanPassCount = 0; }

  [[nodiscard]] const std::optional<RectangleDetectorResult>& displayed() const { return displayed_; }
  [[nodiscard]] int noRectangleCount() const { return noRectangleCount_; }
  [[nodiscard]] const RectangleFunnel& funnel() const { return funnel_; }

 private:
  RectangleFunnel funnel_;
  std::optional<RectangleDetectorResult> displayed_;
  int noRectangleCount_ = 0;
};

}  // namespace ardenlume
