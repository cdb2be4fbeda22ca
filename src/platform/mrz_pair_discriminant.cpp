#include "platform/mrz_pair_discriminant.hpp"

#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/cell_dots.hpp"

namespace ardenlume::platform {
namespace {

// The grid places a cell to within a window pixel or so, and prints differ
// in size against their pitch by a few percent.
constexpr std::array kScales = {0.94, 1.0, 1.06};
constexpr std::array kShifts = {-0.7, 0.0, 0.7};
// Ridge added to the pooled spread, as a share of its mean variance: the
// drawn windows vary along few directions, and the picture's noise along all.
constexpr double kRidge = 0.1;

}  // namespace

MrzGlyphWindows MrzGlyphWindows::cut(const std::vector<cv::Mat>& drawn, const cv::Rect2d& cell, cv::Size size) {
  cv::Mat rows;
  for (const cv::Mat& picture : drawn) {
    // Softened first, as the camera and the reduction to a few pixels do.
    cv::Mat soft;
    picture.convertTo(soft, CV_32F);
    cv::GaussianBlur(soft, soft, cv::Size(0, 0), 1.4);
    const double across = cell.width / (size.width - 2), down = cell.height / (size.height - 2);
    for (const double scale : kScales) {
      for (const double dx : kShifts) {
        for (const double dy : kShifts) {
          // From window pixels to drawing pixels.
          cv::Matx23d map(across / scale, 0, 0, 0, down / scale, 0);
          map(0, 2) = cell.x + cell.width / 2 - (size.width / 2.0 - 0.5 + dx) * across / scale;
          map(1, 2) = cell.y + cell.height / 2 - (size.height / 2.0 - 0.5 + dy) * down / scale;
          cv::Mat window;
          cv::warpAffine(soft, window, map, size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                         cv::Scalar::all(255));
          std::vector<float> values(window.begin<float>(), window.end<float>());
          if (!normaliseCell(values)) continue;
          rows.push_back(cv::Mat(1, static_cast<int>(values.size()), CV_32F, values.data()));
        }
      }
    }
  }
  MrzGlyphWindows out;
  out.count = rows.rows;
  if (out.count < 2) return out;
  cv::reduce(rows, out.mean, 0, cv::REDUCE_AVG, CV_32F);
  cv::Mat centred = rows - cv::repeat(out.mean, rows.rows, 1);
  cv::mulTransposed(centred, out.covariance, true, cv::noArray(), 1.0 / out.count, CV_32F);
  // The spread along a direction is needed later: kept as the centred rows.
  out.centred = centred;
  return out;
}

std::optional<MrzPairDiscriminant> MrzPairDiscriminant::learn(int first, int second, const MrzGlyphWindows& a,
                                                              const MrzGlyphWindows& b) {
  if (a.count < 2 || b.count < 2 || a.mean.size() != b.mean.size()) return std::nullopt;
  cv::Mat pooled = a.covariance + b.covariance;
  pooled += cv::Mat::eye(pooled.size(), CV_32F) * (kRidge * cv::trace(pooled)[0] / pooled.rows);
  cv::Mat weights;
  if (!cv::solve(pooled, (a.mean - b.mean).t(), weights, cv::DECOMP_CHOLESKY)) return std::nullopt;
  MrzPairDiscriminant out;
  out.first_ = first;
  out.second_ = second;
  out.weights_ = weights.t();
  out.boundary_ = (out.weights_.dot(a.mean) + out.weights_.dot(b.mean)) / 2;
  // The spread of either glyph's windows along the weights, pooled.
  const double spreadA = cv::norm(a.centred * weights) / std::sqrt(a.count);
  const double spreadB = cv::norm(b.centred * weights) / std::sqrt(b.count);
  out.spread_ = std::sqrt((spreadA * spreadA + spreadB * spreadB) / 2);
  if (!(out.spread_ > 0)) return std::nullopt;
  return out;
}

std::optional<double> MrzPairDiscriminant::side(const cv::Mat& window) const {
  if (window.type() != CV_32F || window.total() != weights_.total()) return std::nullopt;
  std::vector<float> values(window.begin<float>(), window.end<float>());
  if (!normaliseCell(values)) return std::nullopt;
  double sum = 0;
  const auto* w = weights_.ptr<float>();
  for (std::size_t i = 0; i < values.size(); ++i) sum += static_cast<double>(w[i]) * values[i];
  return (sum - boundary_) / spread_;
}

}  // namespace ardenlume::platform
