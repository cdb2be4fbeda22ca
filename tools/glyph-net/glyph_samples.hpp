#pragma once
// Training drawings of one glyph as a zone cell seen by a camera: the font's
// glyph in a random stroke weight, shifted, scaled and sheared a little,
// blurred, reduced to a capital height of 7-30 pixels, noisy, then cut to the
// classifier's cell size and brought to zero mean and unit length.

#include <opencv2/core.hpp>

#include "platform/mrz_glyph_drawing.hpp"

namespace ardenlume::tools {

// One row of MrzGlyphClassifier::kWidth x kHeight values (CV_32F); empty
// when the drawing came out flat.
[[nodiscard]] cv::Mat drawGlyphSample(const platform::MrzGlyphDrawing& drawing, int glyph, cv::RNG& rng);

}  // namespace ardenlume::tools
