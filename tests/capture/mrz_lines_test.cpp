/*
 * Tests how zone lines are picked from recognised text and how the outcome is logged and reported.
 * mrzLines() gets a list of candidate readings for each piece of text, strips white space and
 * looks for a fitting set of 30-, 36- or 44-character lines. checkMRZText() tells whether a result
 * holds such lines, calling back before it returns.
 */
#include "capture/mrz_lines.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

std::string repeat(char c, std::size_t n) { return std::string(n, c); }

struct PickCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  // Each inner list holds alternative readings of one piece of text. In second_candidate_fits the
  // first reading has 43 characters, so the second, with 44, is taken.
  RecognitionCandidates candidates;
  std::vector<std::string> expected;
};

class MrzLinePicking : public ::testing::TestWithParam<PickCase> {};

TEST_P(MrzLinePicking, PicksTheFirstFormatThatFits) { EXPECT_EQ(mrzLines(GetParam().candidates), GetParam().expected); }

// Each line repeats its own letter, so a result shows which lines were picked. The lengths 30, 36
// and 44 are those of the TD1, TD2 and TD3 document formats.
const std::string a30 = repeat('A', 30), b30 = repeat('B', 30), c30 = repeat('C', 30);
const std::string a36 = repeat('D', 36), b36 = repeat('E', 36), c36 = repeat('F', 36);
const std::string a44 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::string b44 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";

// Thirty-character lines are needed in threes, so two of them give way to the 44-character pair,
// and a 45-character line fits nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, MrzLinePicking,
    ::testing::Values(
        PickCase{"td1_before_later_td3", {{a30}, {b30}, {c30}, {a44}, {b44}}, {a30, b30, c30}},
        PickCase{"td3_alone", {{"header"}, {a44}, {b44}}, {a44, b44}},
        PickCase{"two_of_thirty_fall_through_to_td3", {{a30}, {b30}, {a44}, {b44}}, {a44, b44}},
        PickCase{"three_td2_keep_first_two", {{a36}, {b36}, {c36}}, {a36, b36}},
        PickCase{"second_candidate_fits", {{a44.substr(0, 43), a44}, {b44}}, {a44, b44}},
        PickCase{"blanks_between_groups_are_removed",
                 {{"P<UTO ERIKSSON<<ANNA<MARIA <<<<<<<<<<<<<<<<<<<"}, {"L898902C36 UTO7408122F\t1204159ZE184226B<<<<<10\n"}},
                 {a44, b44}},
        PickCase{"other_unicode_white_space_is_removed", {{a30 + "\u00A0"}, {"\u2003" + b30}, {c30 + "\u3000"}},
                 {a30, b30, c30}},
        // 29 letters plus one letter with a combining acute accent: 30 user-perceived characters.
        PickCase{"graphemes_not_bytes", {{repeat('A', 29) + "E\u0301"}, {b30}, {c30}},
                 {repeat('A', 29) + "E\u0301", b30, c30}},
        PickCase{"nothing_fits", {{"P<UTO"}, {a44 + "<"}}, {}},
        PickCase{"no_candidates", {}, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CheckMRZText, FoundLinesAreLoggedAndReported) {
  testing::LogCapture log;
  bool found = false;
  checkMRZText(ArdenlumeNetworkResult<RecognitionCandidates>::success({{"UTOPIA", "UT0PIA"}, {a44}, {b44}}),
               [&](bool ok) { found = ok; });
  EXPECT_TRUE(found);
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"Text read from image: [[\"UTOPIA\", \"UT0PIA\"], [\"" + a44 + "\"], [\"" + b44 + "\"]]",
                                      "MRZ lines read: [\"" + a44 + "\", \"" + b44 + "\"]"}));
}

TEST(CheckMRZText, NoLinesIsFalseAfterLoggingTheText) {
  testing::LogCapture log;
  // Starts empty, so a callback that was never made cannot pass for false.
  std::optional<bool> found;
  checkMRZText(ArdenlumeNetworkResult<RecognitionCandidates>::success({}), [&](bool ok) { found = ok; });
  EXPECT_EQ(found, false);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"Text read from image: []"}));
}

TEST(CheckMRZText, FailureIsLoggedAsAnErrorAndIsFalse) {
  testing::LogCapture log(LogLevel::error);
  std::optional<bool> found;
  checkMRZText(ArdenlumeNetworkResult<RecognitionCandidates>::failure(ArdenlumeError::errorReadingDocument()),
               [&](bool ok) { found = ok; });
  EXPECT_EQ(found, false);
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_EQ(log.messages()[0], ArdenlumeError::errorReadingDocument().errorDescription().value());
}

TEST(CheckMRZText, VerboseTextIsNotBuiltAboveThreshold) {
  // Both text messages rank below info, so a successful read logs nothing here while the answer
  // stays true.
  testing::LogCapture log(LogLevel::info);
  bool found = false;
  checkMRZText(ArdenlumeNetworkResult<RecognitionCandidates>::success({{a44}, {b44}}), [&](bool ok) { found = ok; });
  EXPECT_TRUE(found);
  EXPECT_TRUE(log.messages().empty());
}

}  // namespace
}  // namespace ardenlume
