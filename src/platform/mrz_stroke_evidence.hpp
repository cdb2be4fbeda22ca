#pragma once
// Glyphs whose shapes differ in one stroke only: an N and an H share both
// uprights and differ in what joins them, a Z and an I share top and foot
// and differ in what stands between them, a D and an O share the bowl and
// differ in the corners of its left side. Correlation weighs the shared
// strokes as much as the one that tells such glyphs apart; this looks at
// that stroke alone.

#include <opencv2/core.hpp>

#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

// Whether the cell's two best glyphs are a pair the stroke between them can
// tell apart.
[[nodiscard]] bool strokeCanTell(const MrzCellScores& cell);

// `fineWindow` is the cell cut as the classifier's finer look takes it. When
// the cell's two best glyphs are such a pair and the stroke that tells them
// apart plainly reads as one of them, that glyph leads the other by at
// least `lead` and no score rises. Where the stroke can only doubt a glyph
// (a D whose corners round off like an O's), that glyph loses its lead over
// the other instead. A stroke that reads as neither, or a window of another
// size, leaves the cell as it is.
[[nodiscard]] MrzCellScores settleByStroke(const MrzCellScores& cell, const cv::Mat& fineWindow, float lead);

}  // namespace ardenlume::platform
