#pragma once
// Small windows sampled from a float picture by an affine map, many per
// picture: the same values cv::warpAffine gives (bilinear, inverse map,
// replicated border) without its setup, which costs far more than sampling
// a window of a few hundred pixels.

#include <opencv2/core.hpp>

namespace ardenlume::platform {

// `size` pixels of `picture` (CV_32FC1): pixel (x, y) is taken at
// toPicture * (x, y, 1), interpolated on a grid of 1/32 pixel as
// cv::warpAffine does, with the border replicated.
[[nodiscard]] cv::Mat sampleWindow(const cv::Mat& picture, const cv::Matx23d& toPicture, cv::Size size);

}  // namespace ardenlume::platform
