#pragma once
// Tells apart two glyphs whose references correlate almost alike: an O and
// the D that blur makes of it. A linear discriminant over the comparison
// window, learnt from the drawn glyphs cut as the grid may cut them:
// shifted by up to a window pixel and scaled a few percent.

#include <optional>
#include <opencv2/core.hpp>
#include <vector>

namespace ardenlume::platform {

// A glyph's comparison windows as the grid may cut them, normalised: their
// mean and spread, which each pair the glyph belongs to is learnt from.
struct MrzGlyphWindows {
  // `drawn` holds the glyph drawn (grey, ink dark) in every stroke weight
  // and rendering, each picture with paper around `cell`, the cell in its
  // coordinates. Windows are `size`: the cell grown by one pixel every way.
  [[nodiscard]] static MrzGlyphWindows cut(const std::vector<cv::Mat>& drawn, const cv::Rect2d& cell, cv::Size size);

  int count = 0;
  cv::Mat mean;        // one row, CV_32F
  cv::Mat covariance;  // CV_32F
  cv::Mat centred;     // the windows less the mean, a row each
};

class MrzPairDiscriminant {
 public:
  // Nothing when the two cannot be told apart.
  [[nodiscard]] static std::optional<MrzPairDiscriminant> learn(int first, int second, const MrzGlyphWindows& a,
                                                                const MrzGlyphWindows& b);

  [[nodiscard]] int first() const { return first_; }
  [[nodiscard]] int second() const { return second_; }

  // How far the window lies on the first glyph's side of the boundary, in
  // spreads of the drawn windows (below zero: the second's side); nothing
  // for a flat window or one of another size.
  [[nodiscard]] std::optional<double> side(const cv::Mat& window) const;

 private:
  int first_ = 0, second_ = 0;
  cv::Mat weights_;  // one row, CV_32F
  double boundary_ = 0, spread_ = 1;
};

}  // namespace ardenlume::platform
