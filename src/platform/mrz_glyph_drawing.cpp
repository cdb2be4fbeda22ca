/*
 * Renders the zone glyphs at one common size and works out a single cell rectangle that fits them
 * all. A trial measurement sets the font size, the ink of H and HH gives the cell, and the glyphs
 * are then drawn from the same origin. That shared placement lets one cell cut every canvas.
 */
#include "platform/mrz_glyph_drawing.hpp"

#include <cmath>
#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <system_error>
#include <vector>

namespace ardenlume::platform {

std::optional<MrzGlyphDrawing> MrzGlyphDrawing::load(const std::filesystem::path& fontFile) {
  std::error_code ec;
  if (fontFile.empty() || !std::filesystem::exists(fontFile, ec)) return std::nullopt;
  try {
    auto font = cv::freetype::createFreeType2();
    font->loadFontData(fontFile.string(), 0);
    // Font size giving the wanted capital height.
    int base = 0;
    const int probe = 100;
    const cv::Size probed = font->getTextSize("H", probe, -1, &base);
    // Scales the trial size by the height wanted over the height found: an H 70 high at size 100
    // gives 100 * 48 / 70, rounded to 69. The floor of 1 keeps a height of zero from dividing.
    const double size = probe * static_cast<double>(kCapitalHeight) / std::max(1, probed.height);
    const int fontHeight = static_cast<int>(std::lround(size));
    const int pad = 2 * kCapitalHeight;
    const cv::Point origin(pad, 2 * pad);
    // The font renderer draws into colour pictures only.
    const auto draw = [&](const std::string& text) {
      cv::Mat colour(3 * pad, 4 * pad, CV_8UC3, cv::Scalar::all(255));
      font->putText(colour, text, origin, fontHeight, cv::Scalar::all(0), -1, cv::LINE_AA, true);
      cv::Mat grey;
      cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
      return grey;
    };
    const auto inkBox = [](const cv::Mat& drawn) {
      std::vector<cv::Point> points;
      cv::findNonZero(drawn < 128, points);
      return points.empty() ? cv::Rect() : cv::boundingRect(points);
    };
    // The cell is placed by the ink of a capital, as cells in a picture are:
    // one advance wide, measured in ink two capitals apart.
    const cv::Rect capital = inkBox(draw("H")), pair = inkBox(draw("HH"));
    // The blank sides of the letter cancel out: ink 30 wide for H and 66 for HH gives an advance
    // of 36.
    const int advance = pair.width - capital.width;
    if (capital.empty() || advance <= 0) return std::nullopt;
    MrzGlyphDrawing out;
    // A capital 48 high gets 9.6 rounded to 10 pixels above and below, so a cell 68 high.
    const int margin = static_cast<int>(std::lround(kVerticalMargin * capital.height));
    const int centre = capital.x + capital.width / 2;
    out.cell_ = cv::Rect(centre - advance / 2, capital.y - margin, advance, capital.height + 2 * margin);
    out.capitalHeight_ = capital.height;
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      const auto k = static_cast<std::size_t>(g);
      out.canvases_[k] = draw(std::string(1, kMrzGlyphs[g]));
      out.inkHeights_[k] = inkBox(out.canvases_[k]).height;
    }
    return out;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

}  // namespace ardenlume::platform
