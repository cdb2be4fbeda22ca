/*
 * Draws one OCR-B character, turns it into dark print on light paper, blurs it, and cuts and
 * shrinks a window to the size the classifier compares. The window's place and size come from a
 * capital H and not from the glyph itself, so each glyph keeps its own height and offset within
 * the cell. The fine and coarse variants differ only in the cell size and border they pass on.
 */
#include "support/mrz_glyph_windows.hpp"

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "devkit/synthetic_document.hpp"
#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::testing {
namespace {

using platform::MrzGlyphClassifier;

// Ink of one glyph (bright on black), drawn where every glyph is drawn.
cv::Mat inkOf(char glyph) {
  auto font = cv::freetype::createFreeType2();
  font->loadFontData(devkit::ocrbFontPath().string(), 0);
  cv::Mat ink(400, 500, CV_8UC3, cv::Scalar::all(0));
  font->putText(ink, std::string(1, glyph), cv::Point(150, 250), 130, cv::Scalar::all(255), -1, cv::LINE_AA, true);
  cv::Mat channel;
  cv::extractChannel(ink, channel, 0);
  return channel;
}

// A cell of `width` x `height` comparison pixels grown by `border` on every side.
cv::Mat windowOf(char glyph, double blur, double cellAspect, int cellWidth, int cellHeight, int border) {
  std::vector<cv::Point> points;
  cv::findNonZero(inkOf('H') > 128, points);
  const cv::Rect capital = cv::boundingRect(points);
  const int cols = cellWidth + 2 * border;
  const int rows = cellHeight + 2 * border;
  // The border widens the cut in proportion, which keeps the cell's own scale: a cell 20 pixels
  // wide with a border of 2 gives 24 columns and a cut 24/20 = 1.2 cells wide.
  const double width = capital.height * cellAspect * cols / cellWidth;
  const double height = capital.height * (1 + 2 * MrzGlyphClassifier::kVerticalMargin) * rows / cellHeight;
  const cv::Rect cut(static_cast<int>(capital.x + capital.width / 2.0 - width / 2),
                     static_cast<int>(capital.y + capital.height / 2.0 - height / 2), static_cast<int>(width),
                     static_cast<int>(height));
  // Full ink, 255, becomes 235 - 205 = 30, and bare paper stays at 235.
  cv::Mat printed = 235 - inkOf(glyph) * (205.0 / 255.0);
  // Blurred before shrinking because `blur` counts pixels of the drawing; the zero size lets
  // OpenCV derive the kernel from it.
  cv::GaussianBlur(printed, printed, cv::Size(0, 0), blur);
  cv::Mat window;
  cv::resize(printed(cut), window, cv::Size(cols, rows), 0, 0, cv::INTER_AREA);
  window.convertTo(window, CV_32F);
  return window;
}

}  // namespace

cv::Mat fineWindowOf(char glyph, double blur, double cellAspect) {
  return windowOf(glyph, blur, cellAspect, MrzGlyphClassifier::kFineWidth, MrzGlyphClassifier::kFineHeight,
                  MrzGlyphClassifier::kFineBorder);
}

cv::Mat coarseWindowOf(char glyph, double blur, double cellAspect) {
  return windowOf(glyph, blur, cellAspect, MrzGlyphClassifier::kWidth, MrzGlyphClassifier::kHeight, 1);
}

}  // namespace ardenlume::testing
