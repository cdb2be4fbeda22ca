#include "platform/least_squares.hpp"

#include <cmath>

namespace ardenlume::platform {

bool fitLine(const std::vector<cv::Point2d>& points, double& c0, double& c1) {
  const double n = static_cast<double>(points.size());
  if (points.size() < 2) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& p : points) {
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
  }
  const double det = n * sxx - sx * sx;
  if (std::abs(det) < 1e-9) return false;
  c1 = (n * sxy - sx * sy) / det;
  c0 = (sy - c1 * sx) / n;
  return true;
}

bool fitRobust(std::vector<cv::Point2d> points, double tolerance, double& c0, double& c1) {
  if (!fitLine(points, c0, c1)) return false;
  std::erase_if(points, [&](const cv::Point2d& p) { return std::abs(p.y - (c0 + c1 * p.x)) > tolerance; });
  return fitLine(points, c0, c1);
}

bool fitQuadratic(std::vector<cv::Point2d> points, double tolerance, std::array<double, 3>& model) {
  for (int pass = 0; pass < 2; ++pass) {
    if (points.size() < 6) return false;
    cv::Mat A(static_cast<int>(points.size()), 3, CV_64F), y(static_cast<int>(points.size()), 1, CV_64F);
    for (std::size_t k = 0; k < points.size(); ++k) {
      const int row = static_cast<int>(k);
      A.at<double>(row, 0) = 1;
      A.at<double>(row, 1) = points[k].x;
      A.at<double>(row, 2) = points[k].x * points[k].x;
      y.at<double>(row) = points[k].y;
    }
    cv::Mat x;
    if (!cv::solve(A, y, x, cv::DECOMP_SVD)) return false;
    model = {x.at<double>(0), x.at<double>(1), x.at<double>(2)};
    std::erase_if(points, [&](const cv::Point2d& p) {
      return std::abs(model[0] + model[1] * p.x + model[2] * p.x * p.x - p.y) > tolerance;
    });
  }
  return model[1] > 0;
}

}  // namespace ardenlume::platform
