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

namespace {

// The least-squares parabola by its normal equations, taken about the points'
// mean x so that they stay well conditioned; through cv::solve only when
// they are not (fewer than three distinct x), as the decomposition copes.
bool quadraticThrough(const std::vector<cv::Point2d>& points, std::array<double, 3>& model) {
  const double n = static_cast<double>(points.size());
  double mean = 0;
  for (const auto& p : points) mean += p.x;
  mean /= n;
  // Sums of u^k (k = 0..4) and of y u^k (k = 0..2), u = x - mean.
  double su[5] = {n, 0, 0, 0, 0}, sy[3] = {0, 0, 0};
  for (const auto& p : points) {
    const double u = p.x - mean, u2 = u * u;
    su[1] += u;
    su[2] += u2;
    su[3] += u2 * u;
    su[4] += u2 * u2;
    sy[0] += p.y;
    sy[1] += p.y * u;
    sy[2] += p.y * u2;
  }
  const cv::Matx33d normal(su[0], su[1], su[2], su[1], su[2], su[3], su[2], su[3], su[4]);
  cv::Vec3d c;
  const bool conditioned = std::abs(cv::determinant(normal)) > 1e-9 * su[0] * su[2] * su[4];
  if (!conditioned || !cv::solve(normal, cv::Vec3d(sy[0], sy[1], sy[2]), c, cv::DECOMP_CHOLESKY)) {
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
    return true;
  }
  // Back from u to x: y = c0 + c1 (x - m) + c2 (x - m)^2.
  model = {c[0] - c[1] * mean + c[2] * mean * mean, c[1] - 2 * c[2] * mean, c[2]};
  return true;
}

}  // namespace

bool fitQuadratic(std::vector<cv::Point2d> points, double tolerance, std::array<double, 3>& model) {
  for (int pass = 0; pass < 2; ++pass) {
    if (points.size() < 6) return false;
    if (!quadraticThrough(points, model)) return false;
    std::erase_if(points, [&](const cv::Point2d& p) {
      return std::abs(model[0] + model[1] * p.x + model[2] * p.x * p.x - p.y) > tolerance;
    });
  }
  return model[1] > 0;
}

}  // namespace ardenlume::platform
