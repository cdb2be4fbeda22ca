// Cells are compared in batches: a cell's scores and best style must not
// depend on the batch it comes in, its place in it or the cells beside it.
// A close call between glyphs that differ in one stroke is settled by the
// finer look at the cell: the glyph drawn must come out ahead, and no score
// may leave the scale the decoder's thresholds are set in. The network has
// its say on close calls only: a rival it prefers ties with the best glyph,
// never passes it.

#include "platform/mrz_glyph_classifier.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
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

// A classifier whose network prefers `preferred`, then `second`, whatever the
// cell: outputs 1.7159 tanh(b / 3) for biases 3, `secondBias` and -3.
std::shared_ptr<const MrzGlyphClassifier> classifierPreferring(char preferred, char second, float secondBias = 1.5F) {
  constexpr int kInputs = MrzGlyphClassifier::kWidth * MrzGlyphClassifier::kHeight;
  MrzGlyphNet::Weights w;
  w.hidden = cv::Mat(1, kInputs, CV_32F, 0.0F);
  w.hiddenBias = cv::Mat(1, 1, CV_32F, 0.0F);
  w.output = cv::Mat(kMrzGlyphCount, 1, CV_32F, 0.0F);
  w.outputBias = cv::Mat(1, kMrzGlyphCount, CV_32F, -3.0F);
  w.outputBias.at<float>(0, mrzGlyphIndex(preferred)) = 3.0F;
  w.outputBias.at<float>(0, mrzGlyphIndex(second)) = secondBias;
  w.outputScale = cv::Mat(1, kMrzGlyphCount, CV_32F, 1.0F);
  w.outputShift = cv::Mat(1, kMrzGlyphCount, CV_32F, 0.0F);
  const auto file = std::filesystem::temp_directory_path() /
                    ("ardenlume-prefers-" + std::string{preferred, second} + std::to_string(::getpid()) + ".yml.gz");
  if (!MrzGlyphNet::fromWeights(std::move(w), kInputs)->save(file)) return nullptr;
  auto out = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont(), file);
  std::filesystem::remove(file);
  return out;
}

MrzCellScores scoresOf(std::initializer_list<std::pair<char, float>> scores) {
  MrzCellScores cell;
  cell.fill(0.3F);
  for (const auto& [glyph, score] : scores) cell[static_cast<std::size_t>(mrzGlyphIndex(glyph))] = score;
  return cell;
}

struct NetCall {
  const char* name;
  char preferred, second;
  MrzCellScores cell;
  MrzCellScores settled;
  bool wrongSize = false;
  float secondBias = 1.5F;
};

void PrintTo(const NetCall& c, std::ostream* os) { *os << c.name; }

// A tenth of the network's output gap between the glyph it prefers and its
// second (1.7159 tanh(1) against 1.7159 tanh(0.5), or tanh(0.2) for a second
// of bias 0.6).
float netShortOfTheSecond(float secondBias = 1.5F) {
  return 0.1F * 1.7159F * (std::tanh(1.0F) - std::tanh(secondBias / 3));
}

class NetworkOnCloseCalls : public ::testing::TestWithParam<NetCall> {};

TEST_P(NetworkOnCloseCalls, SettlesTheCallAsItsRulesSay) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto& c = GetParam();
  const auto withNet = classifierPreferring(c.preferred, c.second, c.secondBias);
  ASSERT_NE(withNet, nullptr);
  std::vector<MrzCellScores> cells = {c.cell};
  const cv::Mat window = c.wrongSize ? cv::Mat(5, 5, CV_32F, cv::Scalar(9)) : windows(1).front();
  withNet->settleCloseCalls(cells, {window});
  for (int g = 0; g < kMrzGlyphCount; ++g) {
    EXPECT_NEAR(cells[0][static_cast<std::size_t>(g)], c.settled[static_cast<std::size_t>(g)], 1e-6) << kMrzGlyphs[g];
  }
}

// Network outputs (1.7159 tanh(b / 3)): 1.31 for the preferred glyph, 0.79
// for the second (0.34 for a second of bias 0.6), -1.31 for the rest. A
// preferred glyph ties when it is one of the best six and within 0.15 of the
// best, unless the best is a filler (or a 1 against an I), and an O
// preferred over a best D (a G over a Q; an H over an N by at least 0.6 of
// output, an N over an H by 1.2) trades scores with it; an agreeing call (or
// one so traded) within 0.1 moves each rival's shortfall halfway to a tenth
// of its output gap, at most 0.1 (0.2 for the twins no check digit tells
// apart), and a wider one is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Calls, NetworkOnCloseCalls,
    ::testing::Values(
        NetCall{"RivalPreferredTies", 'O', 'D', scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.8F}, {'D', 0.7F}})},
        NetCall{"ThirdPreferredTies", 'D', 'O', scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.8F}})},
        NetCall{"BestPreferredWidens", '0', 'O', scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}}),
                scoresOf({{'0', 0.8F},
                          {'O', 0.8F - (0.5F * 0.03F + 0.5F * netShortOfTheSecond())},
                          {'D', 0.8F - (0.5F * 0.1F + 0.5F * 0.1F)}})},
        NetCall{"CallTheDecoderMayDoubtWidens", '4', 'C', scoresOf({{'4', 0.8F}, {'A', 0.71F}, {'H', 0.6F}}),
                scoresOf({{'4', 0.8F},
                          {'A', 0.8F - (0.5F * 0.09F + 0.5F * 0.1F)},
                          {'H', 0.8F - (0.5F * 0.2F + 0.5F * 0.1F)}})},
        NetCall{"DigitBlindTwinsWidenFurther", 'G', 'C', scoresOf({{'G', 0.8F}, {'6', 0.78F}, {'Q', 0.75F}}),
                scoresOf({{'G', 0.8F}, {'6', 0.8F - (0.5F * 0.02F + 0.5F * 0.2F)},
                          {'Q', 0.8F - (0.5F * 0.05F + 0.5F * 0.2F)}})},
        NetCall{"OnlyTheTwinWidensFurther", '8', 'C', scoresOf({{'8', 0.8F}, {'S', 0.78F}, {'B', 0.75F}}),
                scoresOf({{'8', 0.8F}, {'S', 0.8F - (0.5F * 0.02F + 0.5F * 0.2F)},
                          {'B', 0.8F - (0.5F * 0.05F + 0.5F * 0.1F)}})},
        NetCall{"FillerKeptAgainstAPreference", 'K', 'O', scoresOf({{'<', 0.8F}, {'K', 0.77F}, {'Q', 0.7F}}),
                scoresOf({{'<', 0.8F}, {'K', 0.77F}, {'Q', 0.7F}})},
        NetCall{"IPreferredOverABestOneCountsNot", 'I', 'C', scoresOf({{'1', 0.8F}, {'I', 0.77F}}),
                scoresOf({{'1', 0.8F}, {'I', 0.77F}})},
        NetCall{"OnePreferredOverABestITies", '1', 'C', scoresOf({{'I', 0.8F}, {'1', 0.77F}}),
                scoresOf({{'I', 0.8F}, {'1', 0.8F}})},
        NetCall{"FillerAgreedWidens", '<', 'K', scoresOf({{'<', 0.8F}, {'K', 0.77F}, {'Q', 0.7F}}),
                scoresOf({{'<', 0.8F},
                          {'K', 0.8F - (0.5F * 0.03F + 0.5F * netShortOfTheSecond())},
                          {'Q', 0.8F - (0.5F * 0.1F + 0.5F * 0.1F)}})},
        NetCall{"OPreferredOverABestDTakesItsPlace", 'O', 'D', scoresOf({{'D', 0.8F}, {'O', 0.77F}, {'0', 0.7F}}),
                scoresOf({{'O', 0.8F},
                          {'D', 0.8F - (0.5F * 0.03F + 0.5F * netShortOfTheSecond())},
                          {'0', 0.8F - (0.5F * 0.1F + 0.5F * 0.1F)}})},
        NetCall{"OPreferredOverADWellBehindTradesOnly", 'O', 'D', scoresOf({{'D', 0.92F}, {'O', 0.8F}, {'0', 0.78F}}),
                scoresOf({{'O', 0.92F}, {'D', 0.8F}, {'0', 0.78F}})},
        NetCall{"GPreferredOverABestQTakesItsPlace", 'G', 'C', scoresOf({{'Q', 0.8F}, {'G', 0.78F}, {'6', 0.75F}}),
                scoresOf({{'G', 0.8F}, {'Q', 0.8F - (0.5F * 0.02F + 0.5F * 0.2F)},
                          {'6', 0.8F - (0.5F * 0.05F + 0.5F * 0.2F)}})},
        NetCall{"DPreferredOverABestOTies", 'D', 'O', scoresOf({{'O', 0.8F}, {'D', 0.77F}}),
                scoresOf({{'O', 0.8F}, {'D', 0.8F}})},
        NetCall{"HSurelyPreferredOverABestNTakesItsPlace", 'H', 'C', scoresOf({{'N', 0.8F}, {'H', 0.77F}, {'M', 0.7F}}),
                scoresOf({{'H', 0.8F},
                          {'N', 0.8F - (0.5F * 0.03F + 0.5F * 0.1F)},
                          {'M', 0.8F - (0.5F * 0.1F + 0.5F * 0.1F)}})},
        NetCall{"HPreferredOverABestNItRanksSecondTies", 'H', 'N', scoresOf({{'N', 0.8F}, {'H', 0.77F}}),
                scoresOf({{'N', 0.8F}, {'H', 0.8F}})},
        NetCall{"HPreferredByNearlyOneOverABestNTakesItsPlace", 'H', 'N',
                scoresOf({{'N', 0.8F}, {'H', 0.77F}, {'M', 0.7F}}),
                scoresOf({{'H', 0.8F},
                          {'N', 0.8F - (0.5F * 0.03F + 0.5F * netShortOfTheSecond(0.6F))},
                          {'M', 0.8F - (0.5F * 0.1F + 0.5F * 0.1F)}}),
                false, 0.6F},
        NetCall{"NPreferredByNearlyOneOverABestHTies", 'N', 'H', scoresOf({{'H', 0.8F}, {'N', 0.77F}}),
                scoresOf({{'H', 0.8F}, {'N', 0.8F}}), false, 0.6F},
        NetCall{"PreferenceFarBehindCountsNot", 'Z', 'O', scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.8F}, {'D', 0.7F}})},
        NetCall{"FourthPreferredTies", 'Q', 'O', scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}, {'Q', 0.69F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.77F}, {'D', 0.7F}, {'Q', 0.8F}})},
        NetCall{"SeventhPreferredCountsNot", 'Q', 'O',
                scoresOf({{'0', 0.8F}, {'O', 0.79F}, {'D', 0.78F}, {'B', 0.77F}, {'8', 0.76F}, {'G', 0.75F}, {'Q', 0.74F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.8F}, {'D', 0.78F}, {'B', 0.77F}, {'8', 0.76F}, {'G', 0.75F}, {'Q', 0.74F}})},
        NetCall{"WiderCallPreferredTies", 'O', 'D', scoresOf({{'0', 0.9F}, {'O', 0.8F}}),
                scoresOf({{'0', 0.9F}, {'O', 0.9F}})},
        NetCall{"WiderCallAgreedUntouched", '0', 'O', scoresOf({{'0', 0.9F}, {'O', 0.78F}, {'D', 0.77F}}),
                scoresOf({{'0', 0.9F}, {'O', 0.78F}, {'D', 0.77F}})},
        NetCall{"ClearCallUntouched", 'O', 'D', scoresOf({{'0', 0.9F}, {'O', 0.7F}}),
                scoresOf({{'0', 0.9F}, {'O', 0.7F}})},
        NetCall{"WindowOfAnotherSizeUntouched", 'O', 'D', scoresOf({{'0', 0.8F}, {'O', 0.77F}}),
                scoresOf({{'0', 0.8F}, {'O', 0.77F}}), true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct PrintedCall {
  char printed, rival;
};

void PrintTo(const PrintedCall& c, std::ostream* os) { *os << c.printed << " behind " << c.rival; }

class TrainedNetworkOnPrint : public ::testing::TestWithParam<PrintedCall> {};

// The network the build trained, on a printed glyph its rival leads by a
// hair in the references' scores: the glyph printed is at least level.
TEST_P(TrainedNetworkOnPrint, KeepsTheGlyphPrintedInTheRunning) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  ASSERT_TRUE(classifier()->hasNet()) << "the build places mrz-glyph-net.yml.gz in share/ardenlume";
  const auto& c = GetParam();
  std::vector<MrzCellScores> cells = {scoresOf({{c.rival, 0.8F}, {c.printed, 0.79F}})};
  classifier()->settleCloseCalls(cells, {testing::coarseWindowOf(c.printed, 2.0, classifier()->cellAspect())});
  EXPECT_EQ(cells[0][static_cast<std::size_t>(mrzGlyphIndex(c.printed))], 0.8F);
}

INSTANTIATE_TEST_SUITE_P(LookAlikes, TrainedNetworkOnPrint,
                         ::testing::Values(PrintedCall{'0', 'O'}, PrintedCall{'O', '0'}, PrintedCall{'8', 'S'},
                                           PrintedCall{'S', '8'}, PrintedCall{'5', 'S'}, PrintedCall{'H', 'N'},
                                           PrintedCall{'N', 'H'}, PrintedCall{'G', 'Q'}, PrintedCall{'Q', 'G'},
                                           PrintedCall{'D', 'O'}, PrintedCall{'2', 'Z'}),
                         [](const auto& testInfo) {
                           return std::string(1, testInfo.param.printed) + "Behind" + testInfo.param.rival;
                         });

}  // namespace
}  // namespace ardenlume::platform
