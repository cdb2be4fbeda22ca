#pragma once
// The 37 OCR-B glyphs drawn large from the installed font, each on its own
// canvas, with the cell a glyph of a zone is cut by: the glyph references and
// the glyph network's training drawings both start from these.

#include <array>
#include <filesystem>
#include <optional>
#include <opencv2/core.hpp>

#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

class MrzGlyphDrawing {
 public:
  // Capital height the glyphs are drawn at.
  static constexpr int kCapitalHeight = 48;
  // The cell spans the advance across, and the capital height plus this
  // share of it above and below.
  static constexpr double kVerticalMargin = 0.2;

  // Nothing when the font cannot be loaded or drawn with.
  [[nodiscard]] static std::optional<MrzGlyphDrawing> load(const std::filesystem::path& fontFile);

  // White canvas, black glyph (CV_8U); `cell()` cuts the glyph's cell from it.
  [[nodiscard]] const cv::Mat& canvas(int glyph) const { return canvases_[static_cast<std::size_t>(glyph)]; }
  // Centred on the ink of a capital across, one advance wide; its top and
  // foot the capital's with the margins.
  [[nodiscard]] const cv::Rect& cell() const { return cell_; }
  [[nodiscard]] int capitalHeight() const { return capitalHeight_; }
  // Each glyph's ink height in drawing pixels.
  [[nodiscard]] const std::array<int, kMrzGlyphCount>& inkHeights() const { return inkHeights_; }

 private:
  std::array<cv::Mat, kMrzGlyphCount> canvases_;
  std::array<int, kMrzGlyphCount> inkHeights_{};
  cv::Rect cell_;
  int capitalHeight_ = 0;
};

}  // namespace ardenlume::platform
