#pragma once
// One OCR-B glyph printed and cut as the MRZ line grid cuts a cell for the
// classifier, for tests of what is read from such a window.

#include <opencv2/core.hpp>

namespace ardenlume::testing {

// The finer window of one printed glyph: the cell placed as the line grid
// places it (centred across on the ink of a capital, as wide as the font's
// advance over its capital height, `cellAspect`, the capital height plus
// margins tall), softened by a blur of `blur` pixels at print size.
[[nodiscard]] cv::Mat fineWindowOf(char glyph, double blur, double cellAspect);
// The same at the size cells are first compared at (see MrzGlyphClassifier::classify).
[[nodiscard]] cv::Mat coarseWindowOf(char glyph, double blur, double cellAspect);

}  // namespace ardenlume::testing
