// Cells are compared in batches: a cell's scores and best style must not
// depend on the batch it comes in, its place in it or the cells beside it.
// A close call between glyphs that differ in one stroke is settled by the
// finer look at the cell: the glyph drawn must come out ahead, and no score
// may leave the scale the decoder's thresholds are set in.

#include "platform/mrz_glyph_classifier.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "support/mrz_glyph_windows.hpp"

namespace ardenlume::platform {
namespace {

const MrzGlyphClassifier* classifier() {
  static const auto instance = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  return instance.get();
}

constexpr int kWindowWidth = MrzGlyphClassifier::kWidth + 2, kWindowHeight = MrzGlyphClassifier::kHeight + 2;

// Blotchy windows unlike one another: some near a glyph, most close calls.
std::vector<cv::Mat> windows(int count) {
  cv::RNG rng(7);
  std::vector<cv::Mat> out;
  for (int i = 0; i < count; ++i) {
    cv::Mat coarse(4, 3, CV_32F), window;
    rng.fill(coarse, cv::RNG::UNIFORM, 0, 255);
    cv::resize(coarse, window, cv::Size(kWindowWidth, kWindowHeight), 0, 0, cv::INTER_LINEAR);
    out.push_back(window);
  }
  return out;
}

struct Batch {
  const char* name;
  int cells;
  // Windows that cannot be compared, put in at these places.
  std::vector<int> flatAt, wrongSizeAt;
  bool someStyles = false;
};

void PrintTo(const Batch& b, std::ostream* os) { *os << b.name; }

class ScoresACell : public ::testing::TestWithParam<Batch> {};

TEST_P(ScoresACell, AsItScoresAlone) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const Batch& b = GetParam();
  auto batch = windows(b.cells);
  for (int at : b.flatAt) batch[static_cast<std::size_t>(at)] = cv::Mat(kWindowHeight, kWindowWidth, CV_32F, cv::Scalar(128));
  for (int at : b.wrongSizeAt) batch[static_cast<std::size_t>(at)] = cv::Mat(kWindowHeight, kWindowWidth - 1, CV_32F, cv::Scalar(9));
  MrzGlyphClassifier::Styles styles;
  if (b.someStyles) styles.set(1).set(4).set(10);
  else styles.set();
  std::vector<int> winners;
  const auto scores = classifier()->classify(batch, styles, &winners);
  ASSERT_EQ(scores.size(), batch.size());
  ASSERT_EQ(winners.size(), batch.size());
  for (std::size_t i = 0; i < batch.size(); ++i) {
    std::vector<int> winner;
    const auto alone = classifier()->classify({batch[i]}, styles, &winner);
    EXPECT_EQ(scores[i], alone.front()) << "cell " << i;
    EXPECT_EQ(winners[i], winner.front()) << "cell " << i;
  }
  for (int at : b.flatAt) {
    EXPECT_EQ(winners[static_cast<std::size_t>(at)], -1);
    for (float s : scores[static_cast<std::size_t>(at)]) EXPECT_EQ(s, -1.0F);
  }
  for (int at : b.wrongSizeAt) EXPECT_EQ(winners[static_cast<std::size_t>(at)], -1);
}

INSTANTIATE_TEST_SUITE_P(
    Batches, ScoresACell,
    ::testing::Values(Batch{"One", 1}, Batch{"Three", 3}, Batch{"Four", 4}, Batch{"Seven", 7}, Batch{"Nine", 9},
                      Batch{"NineWithFlatOnes", 9, {0, 5}}, Batch{"SixWithAWrongSize", 6, {}, {2}},
                      Batch{"FiveInThreeStyles", 5, {}, {}, true}, Batch{"AllFlat", 3, {0, 1, 2}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

cv::Mat fineWindowOf(char glyph, double blur) {
  return testing::fineWindowOf(glyph, blur, classifier()->cellAspect());
}

char best(const MrzCellScores& cell) {
  return kMrzGlyphs[std::max_element(cell.begin(), cell.end()) - cell.begin()];
}

struct CloseCall {
  char printed;
  char rival;  // leads the printed glyph by a hair in the cell's scores
  double blur;
};

void PrintTo(const CloseCall& c, std::ostream* os) { *os << c.printed << " behind " << c.rival; }

class SettlesACloseCall : public ::testing::TestWithParam<CloseCall> {};

TEST_P(SettlesACloseCall, ForTheGlyphPrinted) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto& call = GetParam();
  MrzCellScores cell;
  cell.fill(0.3F);
  cell[static_cast<std::size_t>(mrzGlyphIndex(call.rival))] = 0.9F;
  cell[static_cast<std::size_t>(mrzGlyphIndex(call.printed))] = 0.89F;
  const auto settled = classifier()->refine(cell, fineWindowOf(call.printed, call.blur));
  EXPECT_EQ(best(settled), call.printed);
  // No score rises above the cell's best, and the glyph printed loses nothing.
  EXPECT_LE(*std::max_element(settled.begin(), settled.end()), 0.9F);
  EXPECT_GE(settled[static_cast<std::size_t>(mrzGlyphIndex(call.printed))], 0.89F);
  // Glyphs outside the close call keep their scores.
  EXPECT_EQ(settled[static_cast<std::size_t>(mrzGlyphIndex('7'))], 0.3F);
}

INSTANTIATE_TEST_SUITE_P(OneStrokeApart, SettlesACloseCall,
                         ::testing::Values(CloseCall{'N', 'H', 2.0}, CloseCall{'H', 'N', 2.0},
                                           CloseCall{'G', 'Q', 2.0}, CloseCall{'E', 'R', 3.0},
                                           CloseCall{'O', 'D', 2.0}, CloseCall{'D', 'O', 3.0},
                                           CloseCall{'I', 'Z', 2.0}, CloseCall{'T', 'Y', 3.0}),
                         [](const auto& testInfo) {
                           return std::string(1, testInfo.param.printed) + "Behind" + testInfo.param.rival;
                         });

TEST(MrzGlyphClassifier, AWindowOfTheWrongSizeLeavesTheCellAsItIs) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  MrzCellScores cell = cleanScores("H", 0.9F, 0.3F).front();
  cell[static_cast<std::size_t>(mrzGlyphIndex('N'))] = 0.89F;
  const cv::Mat coarse(MrzGlyphClassifier::kHeight + 2, MrzGlyphClassifier::kWidth + 2, CV_32F, cv::Scalar(100));
  EXPECT_EQ(classifier()->refine(cell, coarse), cell);
}

}  // namespace
}  // namespace ardenlume::platform
