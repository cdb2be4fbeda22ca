// One zone line read cell by cell as cameras spoil it: soft focus, heavy
// ink, a page seen at an angle (the pitch growing along the line), a turned
// line, noise and coarse sampling. The grid must hold every cell and each
// cell's best glyph must be the printed one.

#include "platform/mrz_line_grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

#include "devkit/synthetic_document.hpp"

namespace ardenlume::platform {
namespace {

const MrzGlyphClassifier* classifier() {
  static const auto instance = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  return instance.get();
}

struct Spoiling {
  const char* name;
  std::string text;
  double pitch = 20;      // pixels per cell at the line's start
  double growth = 0;      // share the pitch has grown by at the line's end
  int inkGain = 0;        // pixels the strokes are thickened by
  double blur = 0.6;      // sigma, in pixels
  double noise = 0;       // sigma of added grey noise
  double angle = 0;       // degrees the line is turned by
  double coarse = 1;      // sampled down by this factor and back up
  double squeeze = 1;     // width kept when the page is seen from the side
};

void PrintTo(const Spoiling& s, std::ostream* os) { *os << s.name; }

struct DrawnLine {
  cv::Mat grey;
  MrzLineCandidate line;
};

// The line drawn glyph by glyph at its own pitch, spoiled as asked, and the
// candidate a zone finder would report for it (ends and height roughly).
DrawnLine draw(const Spoiling& s) {
  auto font = cv::freetype::createFreeType2();
  font->loadFontData(devkit::ocrbFontPath().string(), 0);
  const int n = static_cast<int>(s.text.size());
  const double size = s.pitch / 0.75;
  const auto at = [&](double i) { return s.pitch * i * (1 + s.growth * i / (2.0 * (n - 1))); };
  const double length = at(n - 1) + s.pitch;
  const double left = 3 * s.pitch, baseline = 3 * s.pitch;
  cv::Mat ink(static_cast<int>(6 * s.pitch), static_cast<int>(length + 6 * s.pitch), CV_8UC3, cv::Scalar::all(0));
  for (int i = 0; i < n; ++i) {
    font->putText(ink, std::string(1, s.text[static_cast<std::size_t>(i)]),
                  cv::Point(static_cast<int>(std::lround(left + at(i))), static_cast<int>(baseline)),
                  static_cast<int>(std::lround(size)), cv::Scalar::all(255), -1, cv::LINE_AA, true);
  }
  cv::Mat mask;
  cv::cvtColor(ink, mask, cv::COLOR_BGR2GRAY);
  std::vector<cv::Point> points;
  cv::findNonZero(mask > 128, points);
  cv::Rect inked = cv::boundingRect(points);
  if (s.inkGain > 0) {
    cv::dilate(mask, mask, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * s.inkGain + 1, 2 * s.inkGain + 1)));
  }
  cv::Mat grey = 235 - mask * (205.0 / 255.0);
  cv::Point2f centre(static_cast<float>(inked.x + inked.width / 2.0), static_cast<float>(inked.y + inked.height / 2.0));
  if (s.angle != 0) {
    cv::warpAffine(grey, grey, cv::getRotationMatrix2D(centre, -s.angle, 1.0), grey.size(), cv::INTER_LINEAR,
                   cv::BORDER_REPLICATE);
  }
  if (s.squeeze != 1) {
    cv::resize(grey, grey, cv::Size(), s.squeeze, 1, cv::INTER_AREA);
    centre.x *= static_cast<float>(s.squeeze);
    inked.width = static_cast<int>(std::lround(inked.width * s.squeeze));
  }
  cv::GaussianBlur(grey, grey, cv::Size(0, 0), s.blur);
  if (s.coarse > 1) {
    cv::Mat small;
    cv::resize(grey, small, cv::Size(), 1 / s.coarse, 1 / s.coarse, cv::INTER_AREA);
    cv::resize(small, grey, grey.size(), 0, 0, cv::INTER_LINEAR);
  }
  if (s.noise > 0) {
    cv::Mat noise(grey.size(), CV_16S);
    cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, s.noise);
    cv::Mat sum;
    grey.convertTo(sum, CV_16S);
    sum += noise;
    sum.convertTo(grey, CV_8U);
  }
  DrawnLine out{grey, {}};
  out.line.centre = centre;
  out.line.length = static_cast<float>(inked.width);
  out.line.height = static_cast<float>(inked.height);
  out.line.angleDegrees = static_cast<float>(s.angle);
  return out;
}

std::string bestGlyphs(const MrzLineScores& cells) {
  std::string out;
  for (const auto& cell : cells) out += kMrzGlyphs[std::max_element(cell.begin(), cell.end()) - cell.begin()];
  return out;
}

const std::string kPassportLower = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";
const std::string kCardUpper = "I<UTOD231458907<<<<<<<<<<<<<<<";
const std::string kVisaUpper = "V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<";
const std::string kShortName = "NG<<WEI<<<<<<<<<<<<<<<<<<<<<<<";
// A name's few letters at the start and fillers to the end: the height and
// slope of the band come from the letters and the fillers both.
const std::string kShortNameVisa = "V<NLDNG<<Q<<<<<<<<<<<<<<<<<<<<<<<<<<";
// Letters that differ in a stroke or a corner: D and O, N and H.
const std::string kLookAlikes = "P<GBRDONOHOE<<NOAH<HANNAH<ODHN<<<<<<<<<<<<<<";

// The line as read, where a cell whose printed glyph ties with the best
// counts as read right: a close call the glyph network disputes is left
// tied, for the decoder to settle by the position's usual character and the
// check digits.
std::string readLevelWith(const MrzLineScores& cells, const std::string& text) {
  std::string out = bestGlyphs(cells);
  for (std::size_t i = 0; i < out.size() && i < text.size(); ++i) {
    const auto& cell = cells[i];
    if (cell[static_cast<std::size_t>(mrzGlyphIndex(text[i]))] >= *std::max_element(cell.begin(), cell.end())) {
      out[i] = text[i];
    }
  }
  return out;
}

class ReadsEveryCell : public ::testing::TestWithParam<Spoiling> {};

TEST_P(ReadsEveryCell, OfTheSpoiledLine) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto drawn = draw(GetParam());
  const auto read = readMrzLine(drawn.grey, drawn.line, *classifier());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cellCount, static_cast<int>(GetParam().text.size()));
  EXPECT_EQ(readLevelWith(read->cells, GetParam().text), GetParam().text);
  // The grid's ends, in the view's pixels, lie at the ends of the ink: its
  // first cell begins where the first glyph does.
  const cv::Point2f along = read->gridEnd - read->gridStart;
  const double span = cv::norm(along), pitch = span / read->cellCount;
  EXPECT_NEAR(span, drawn.line.length, pitch);
  const cv::Point2f inkStart = drawn.line.centre - along * static_cast<float>(drawn.line.length / 2 / span);
  EXPECT_LT(cv::norm(read->gridStart - inkStart), 0.5 * pitch);
}

// Each cell's window is kept as it was compared, so that the zone's cells
// can later be compared with one another: centred, at the comparison size.
class KeepsEveryCellsWindow : public ::testing::TestWithParam<Spoiling> {};

TEST_P(KeepsEveryCellsWindow, AsItWasCompared) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto drawn = draw(GetParam());
  const auto read = readMrzLine(drawn.grey, drawn.line, *classifier());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->windows.size(), read->cells.size());
  EXPECT_EQ(bestGlyphs(classifier()->classify(read->windows)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Lines, KeepsEveryCellsWindow,
                         ::testing::Values(Spoiling{"Sharp", kPassportLower}, Spoiling{"HeavyInk", kVisaUpper, 20, 0, 2, 0.8}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Lines, ReadsEveryCell,
    ::testing::Values(Spoiling{"Sharp", kPassportLower}, Spoiling{"SharpCard", kCardUpper},
                      Spoiling{"SoftFocus", kPassportLower, 20, 0, 0, 2.2},
                      Spoiling{"HeavyInk", kVisaUpper, 20, 0, 2, 0.8},
                      Spoiling{"HeavyInkSoft", kPassportLower, 20, 0, 2, 1.8},
                      Spoiling{"PitchGrowsAlongTheLine", kPassportLower, 18, 0.25},
                      Spoiling{"PitchShrinksAlongTheLine", kVisaUpper, 22, -0.2},
                      Spoiling{"TurnedAndNoisy", kCardUpper, 20, 0, 0, 1.0, 12, 4},
                      Spoiling{"CoarseSampling", kPassportLower, 20, 0, 0, 0.8, 0, 0, 2.4},
                      Spoiling{"MostlyFiller", kShortName, 20, 0, 1, 1.5},
                      Spoiling{"ShortNameSoftTurnedDown", kShortNameVisa, 16, 0, 0, 1.4, 0, -0.7},
                      Spoiling{"ShortNameSoftTurnedUp", kShortNameVisa, 16, 0, 0, 1.4, 0, 0.8},
                      Spoiling{"LookAlikesHeavyInkNoisy", kLookAlikes, 18, 0, 2, 1.2, 6, 0, 1.0},
                      Spoiling{"LookAlikesHeavyInkSoft", kLookAlikes, 18, 0, 2, 1.6, 0, 0, 1.0},
                      Spoiling{"SeenFromTheSide", kPassportLower, 20, 0, 0, 0.6, 0, 0, 1, 0.7},
                      Spoiling{"SeenFromTheSideHeavyInk", kVisaUpper, 22, 0, 1, 1.0, 0, 0, 1, 0.65}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MrzLineGrid, ALineOfNoAllowedLengthIsNotRead) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  Spoiling s{"Twenty", "ABCDEFGHIJKLMNOPQRST"};
  const auto drawn = draw(s);
  EXPECT_FALSE(readMrzLine(drawn.grey, drawn.line, *classifier()));
}

// Glare over a line's end fades its last fillers until they hardly count as
// ink: the cells still marked reach the length of a shorter line, and the two
// lines of a full-page visa read as a smaller visa's, which pass its digits.
TEST(MrzLineGrid, ALineWhoseEndFadesIsNotReadAsAShorterOne) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  Spoiling s{"FadingEnd", "V<UTOERIKSSON<<WEI<<<<<<<<<<<<<<<<<<<<<<<<<<", 20, 0, 0, 1.0};
  auto drawn = draw(s);
  const double start = drawn.line.centre.x - drawn.line.length / 2;
  for (int x = 0; x < drawn.grey.cols; ++x) {
    // From 60 % of the way along, the ink is lifted towards the paper until a fifth of its contrast is left.
    const double along = (x - start) / drawn.line.length;
    const double kept = std::clamp(1 - 4 * (along - 0.6), 0.2, 1.0);
    for (int y = 0; y < drawn.grey.rows; ++y) {
      auto& v = drawn.grey.at<uchar>(y, x);
      v = cv::saturate_cast<uchar>(235 - (235 - v) * kept);
    }
  }
  const auto read = readMrzLine(drawn.grey, drawn.line, *classifier());
  EXPECT_TRUE(!read || read->cellCount == 44) << "read as " << read->cellCount << " cells";
}

TEST(MrzLineGrid, BlankPaperIsNotRead) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const cv::Mat blank(120, 1000, CV_8UC1, cv::Scalar(230));
  MrzLineCandidate line;
  line.centre = {500, 60};
  line.length = 880;
  line.height = 20;
  EXPECT_FALSE(readMrzLine(blank, line, *classifier()));
}

}  // namespace
}  // namespace ardenlume::platform
