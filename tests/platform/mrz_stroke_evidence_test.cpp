// Glyphs one stroke apart are told apart by that stroke: the glyph printed
// must come out ahead by the lead asked for, a stroke that cannot be read
// plainly must leave the call to the decoder, and no score may rise.

#include "platform/mrz_stroke_evidence.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/mrz_glyph_classifier.hpp"
#include "support/mrz_glyph_windows.hpp"

namespace ardenlume::platform {
namespace {

constexpr float kLead = 0.05F;

const MrzGlyphClassifier* classifier() {
  static const auto instance = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  return instance.get();
}

float& scoreOf(MrzCellScores& cell, char glyph) { return cell[static_cast<std::size_t>(mrzGlyphIndex(glyph))]; }

// The rival leads the glyph printed by a hair; everything else is far behind.
MrzCellScores closeCall(char printed, char rival) {
  MrzCellScores cell;
  cell.fill(0.3F);
  scoreOf(cell, rival) = 0.9F;
  scoreOf(cell, printed) = 0.89F;
  return cell;
}

struct Case {
  char printed, rival;
  double blur;
  // The glyph the stroke names, or 0 when it names neither.
  char named;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.printed << " behind " << c.rival << " blur " << c.blur; }

class SettlesByStroke : public ::testing::TestWithParam<Case> {};

TEST_P(SettlesByStroke, NamingOnlyWhatItPlainlySees) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const Case& c = GetParam();
  MrzCellScores cell = closeCall(c.printed, c.rival);
  ASSERT_TRUE(strokeCanTell(cell));
  MrzCellScores settled = settleByStroke(cell, testing::fineWindowOf(c.printed, c.blur, classifier()->cellAspect()), kLead);
  if (c.named == 0) {
    EXPECT_EQ(settled, cell);
    return;
  }
  const char other = c.named == c.printed ? c.rival : c.printed;
  EXPECT_EQ(scoreOf(settled, c.named), 0.9F);
  EXPECT_LE(scoreOf(settled, other), 0.9F - kLead);
  // Glyphs outside the pair keep their scores.
  EXPECT_EQ(settled[static_cast<std::size_t>(mrzGlyphIndex('7'))], 0.3F);
}

INSTANTIATE_TEST_SUITE_P(
    OneStrokeApart, SettlesByStroke,
    ::testing::Values(Case{'N', 'H', 2.0, 'N'}, Case{'Z', 'I', 2.0, 'Z'}, Case{'I', 'Z', 2.0, 'I'},
                      // A sharp H's paper lies evenly about its bar, where a
                      // blurred N's may too: it is not named.
                      Case{'H', 'N', 2.0, 0},
                      // Blurred to a blot, nothing is named.
                      Case{'N', 'H', 24.0, 0}, Case{'H', 'N', 14.0, 0}, Case{'H', 'N', 24.0, 0}),
    [](const auto& testInfo) {
      return std::string(1, testInfo.param.printed) + "Behind" + testInfo.param.rival + "Blur" +
             std::to_string(static_cast<int>(testInfo.param.blur));
    });

// A D worn or blurred round looks like an O, so round corners only take a
// D's lead away, and square ones name nothing.
TEST(MrzStrokeEvidence, RoundCornersOnlyDoubtAD) {
  if (!classifier()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  struct Doubt {
    char printed, leader, second;
    bool leadTaken;
  };
  for (const Doubt& d : {Doubt{'O', 'D', 'O', true}, Doubt{'D', 'D', 'O', false}, Doubt{'O', 'O', 'D', false},
                         Doubt{'D', 'O', 'D', false}}) {
    const MrzCellScores cell = closeCall(d.second, d.leader);
    ASSERT_TRUE(strokeCanTell(cell));
    MrzCellScores settled = settleByStroke(cell, testing::fineWindowOf(d.printed, 2.0, classifier()->cellAspect()), kLead);
    MrzCellScores expected = cell;
    if (d.leadTaken) scoreOf(expected, d.leader) = 0.89F;
    EXPECT_EQ(settled, expected) << d.printed << " printed, " << d.leader << " ahead of " << d.second;
  }
}

TEST(MrzStrokeEvidence, TellsOnlyPairsThatLeadTheCell) {
  struct Lead {
    char first, second;
    bool tells;
  };
  for (const Lead& l : {Lead{'N', 'H', true}, Lead{'H', 'N', true}, Lead{'I', 'Z', true}, Lead{'Z', 'I', true},
                        Lead{'D', 'O', true}, Lead{'G', 'Q', false}, Lead{'E', 'R', false}, Lead{'N', 'M', false}}) {
    MrzCellScores cell = closeCall(l.second, l.first);
    EXPECT_EQ(strokeCanTell(cell), l.tells) << l.first << " over " << l.second;
  }
  // A pair behind a third glyph is not the cell's call.
  MrzCellScores third = closeCall('N', 'H');
  scoreOf(third, 'M') = 0.95F;
  EXPECT_FALSE(strokeCanTell(third));
}

TEST(MrzStrokeEvidence, AWindowItCannotReadLeavesTheCellAsItIs) {
  const MrzCellScores cell = closeCall('N', 'H');
  constexpr int kCols = MrzGlyphClassifier::kFineWidth + 2 * MrzGlyphClassifier::kFineBorder;
  constexpr int kRows = MrzGlyphClassifier::kFineHeight + 2 * MrzGlyphClassifier::kFineBorder;
  EXPECT_EQ(settleByStroke(cell, cv::Mat(kRows, kCols, CV_32F, cv::Scalar(128)), kLead), cell);
  EXPECT_EQ(settleByStroke(cell, cv::Mat(MrzGlyphClassifier::kHeight + 2, MrzGlyphClassifier::kWidth + 2, CV_32F,
                                         cv::Scalar(128)), kLead),
            cell);
  EXPECT_EQ(settleByStroke(cell, cv::Mat(kRows, kCols, CV_8U, cv::Scalar(128)), kLead), cell);
}

}  // namespace
}  // namespace ardenlume::platform
