#pragma once
// Straight lines and parabolas through points by least squares.

#include <array>
#include <opencv2/core.hpp>
#include <vector>

namespace ardenlume::platform {

// y = c0 + c1 x by least squares; false with fewer than two distinct x.
[[nodiscard]] bool fitLine(const std::vector<cv::Point2d>& points, double& c0, double& c1);

// The same with one pass of outlier removal: points farther than
// `tolerance` from the first fit are left out of the second.
[[nodiscard]] bool fitRobust(std::vector<cv::Point2d> points, double tolerance, double& c0, double& c1);

// Two sets of points on parallel lines, y = c0 + c1 x for `first` and
// y = c0 + c1 x + d for `second`, by least squares with one pass of outlier
// removal as above: the second set's points tell the slope even where the
// first's stand close together. False when the fit is not determined (fewer
// than two points in `first`, or fewer than two distinct x in both).
[[nodiscard]] bool fitParallelRobust(std::vector<cv::Point2d> first, std::vector<cv::Point2d> second, double tolerance,
                                     double& c0, double& c1);

// x = a + b i + c i^2 through (index, position) points, by least squares
// with one pass of outlier removal; false with fewer than six points or a
// fit that does not rise.
[[nodiscard]] bool fitQuadratic(std::vector<cv::Point2d> points, double tolerance, std::array<double, 3>& model);

}  // namespace ardenlume::platform
