#pragma once
// Steadies the document outlines found frame by frame: it keeps the last few,
// picks the one most others agree with, and tells when the shown outline has
// stayed put long enough to take the photo by itself.

#include <deque>
#include <functional>
#include <optional>

#include "extensions/quadrilateral.hpp"

namespace ardenlume {

// True when every corner of `q` lies in the square of side `side` centred on
// the corresponding corner of `other` (left and top edges included).
[[nodiscard]] bool isWithin(const Quadrilateral& q, double side, const Quadrilateral& other);

class RectangleFunnel {
 public:
  enum class AddResult { showOnly, showAndAutoScan };
  using Completion = std::function<void(AddResult, const Quadrilateral&)>;

  int maxNumberOfRectangles = 8;
  int minNumberOfRectangles = 3;
  double matchingThreshold = 40.0;
  int minNumberOfMatches = 3;  // kept for reference; the best outline is used whatever its score
  int autoScanThreshold = 16;
  int currentAutoScanPassCount = 0;
  double autoScanMatchingThreshold = 6.0;

  // Adds a new outline; `displayed` is the one on screen. `completion` runs
  // (synchronously) when the outline to show changes or the photo is due.
  void add(const Quadrilateral& rectangle, const std::optional<Quadrilateral>& displayed, bool autoScanEnabled,
           const Completion& completion);

 private:
  struct Entry {
    Quadrilateral rectangle;
    int matchingScore = 0;
  };
  [[nodiscard]] const Entry* best(const std::optional<Quadrilateral>& displayed);
  std::deque<Entry> rectangles_;
};

}  // namespace ardenlume
