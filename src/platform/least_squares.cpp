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

// The least-squares fit of y = c0 + c1 x (+ d for the second set) by its
// normal equations, taken about the points' mean x.
bool parallelThrough(const std::vector<cv::Point2d>& first, const std::vector<cv::Point2d>& second, cv::Vec3d& fit) {
  if (second.empty()) {
    fit[2] = 0;
    return fitLine(first, fit[0], fit[1]);
  }
  double mean = 0;
  for (const auto* set : {&first, &second}) {
    for (const auto& p : *set) mean += p.x;
  }
  mean /= static_cast<double>(first.size() + second.size());
  // Sums over all points of 1, u, u^2, y and y u, u = x - mean; over the
  // second set of 1, u and y.
  double n = 0, su = 0, suu = 0, sy = 0, syu = 0, m = 0, tu = 0, ty = 0;
  for (const auto* set : {&first, &second}) {
    for (const auto& p : *set) {
      const double u = p.x - mean;
      n += 1;
      su += u;
      suu += u * u;
      sy += p.y;
      syu += p.y * u;
      if (set == &second) {
        m += 1;
        tu += u;
        ty += p.y;
      }
    }
  }
  const cv::Matx33d normal(n, su, m, su, suu, tu, m, tu, m);
  if (std::abs(cv::determinant(normal)) < 1e-9 * n * std::max(suu, 1.0) * m) return false;
  cv::Vec3d c;
  if (!cv::solve(normal, cv::Vec3d(sy, syu, ty), c, cv::DECOMP_LU)) return false;
  fit = {c[0] - c[1] * mean, c[1], c[2]};
  return true;
}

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

bool fitParallelRobust(std::vector<cv::Point2d> first, std::vector<cv::Point2d> second, double tolerance, double& c0,
                       double& c1) {
  cv::Vec3d fit;
  for (int pass = 0; pass < 2; ++pass) {
    if (first.size() < 2 || !parallelThrough(first, second, fit)) return false;
    if (pass == 1) break;
    const auto astray = [&](const cv::Point2d& p, double offset) {
      return std::abs(p.y - (fit[0] + fit[1] * p.x + offset)) > tolerance;
    };
    std::erase_if(first, [&](const cv::Point2d& p) { return astray(p, 0); });
    std::erase_if(second, [&](const cv::Point2d& p) { return astray(p, fit[2]); });
  }
  c0 = fit[0];
  c1 = fit[1];
  return true;
}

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
