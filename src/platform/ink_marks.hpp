#pragma once
// The separate marks of a binary picture and their bounds: what
// cv::connectedComponentsWithStats gives for eight-way neighbours, in the
// same order, from runs of ink rather than pixel by pixel, and without the
// label picture, which a line read never looks at.

#include <opencv2/core.hpp>
#include <vector>

namespace ardenlume::platform {

// Bounds of every eight-connected mark of `ink` (CV_8UC1, non-zero is ink),
// ordered as connectedComponentsWithStats labels them: by the first 2x2
// block of pixels each one touches, block rows top to bottom, each left to right.
[[nodiscard]] std::vector<cv::Rect> inkMarkBounds(const cv::Mat& ink);

}  // namespace ardenlume::platform
