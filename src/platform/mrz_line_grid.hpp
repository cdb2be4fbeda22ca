#pragma once
// Reads one zone line: cuts it level along its own slant, fits the
// monospaced grid of its cells (with the pitch allowed to change along the
// line, as it does when the page is seen at an angle) and scores every cell.

#include <optional>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::platform {

// A candidate line in pixels of the grey image it was found in.
struct MrzLineCandidate {
  cv::Point2f centre;
  float length = 0;  // along the line
  float height = 0;  // across it
  float angleDegrees = 0;
  [[nodiscard]] cv::RotatedRect box() const { return {centre, cv::Size2f(length, height), angleDegrees}; }
};

struct MrzLineRead {
  MrzLineScores cells;
  // Each cell's comparison window, centred at the size its scores came from
  // (see MrzGlyphClassifier::classify), cell for cell.
  std::vector<cv::Mat> windows;
  // Characters per line the grid was fitted for (30, 36 or 44).
  int cellCount = 0;
  // Where the grid's first cell begins and its last cell ends, halfway up
  // the band, in the grey view's pixels; both zero when not known.
  cv::Point2f gridStart, gridEnd;
};

// Scores for each cell of the line; nothing when no grid of an allowed length
// fits. With `carryTo` cells, a shorter grid found is carried on past its
// last cell to that many (cells its ink was too faint to mark).
[[nodiscard]] std::optional<MrzLineRead> readMrzLine(const cv::Mat& grey, const MrzLineCandidate& line,
                                                     const MrzGlyphClassifier& classifier, int carryTo = 0);

// Whether the lines' grids start in one column, as a zone's lines are
// printed. A grid fitted a cell off (its line's first or last cell lost to
// glare or to the page's edge, and a mark beside it taken for a glyph) reads
// every character of its line one place out; a name line so read has no
// digit to catch it. Lines whose grid is not known pass.
[[nodiscard]] bool mrzGridsStartTogether(const std::vector<MrzLineRead>& lines);

}  // namespace ardenlume::platform
