#include "platform/mrz_format_decoder.hpp"

#include <gtest/gtest.h>

namespace ardenlume::platform {
namespace {

const std::vector<std::string> kTd3 = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                       "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kBritishTd3 = {"P<GBRERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                              "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kIngaTd3 = {"P<UTOERIKSSON<<INGA<<<<<<<<<<<<<<<<<<<<<<<<<",
                                           "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
// A G in the optional data, where a Q would hold every digit as well.
const std::vector<std::string> kGTd3 = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                        "L898902C36UTO7408122F1204159ZE18422GB<<<<<10"};
// Two Os in the document number at weights 7 and 3: two noughts there hold
// every digit as well.
const std::vector<std::string> kOsTd3 = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                         "L89OO02C33UTO7408122F1204159ZE184226B<<<<<16"};
// Three Os in the document number at weights 1, 1 and 3.
const std::vector<std::string> kThreeOsTd3 = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                              "L8O90O2O97UTO7408122F1204159ZE184226B<<<<<18"};
const std::vector<std::string> kUllaTd3 = {"P<UTOERIKSSON<<ULLA<<<<<<<<<<<<<<<<<<<<<<<<<",
                                          "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kJohnTd3 = {"P<UTOERIKSSON<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<",
                                          "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kBergTd3 = {"P<UTOBERG<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]};
const std::vector<std::string> kTd1 = {"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6",
                                       "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};
const std::vector<std::string> kTd2 = {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "D231458907UTO7408122F1204159<<<<<<<6"};
const std::vector<std::string> kMrvA = {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                        "L8988901C4XXX4009078F96121096ZE184226B<<<<<<"};
const std::vector<std::string> kMrvB = {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "L8988901C4XXX4009078F9612109<<<<<<<<"};

std::vector<MrzLineScores> clean(const std::vector<std::string>& lines) {
  std::vector<MrzLineScores> out;
  for (const auto& line : lines) out.push_back(cleanScores(line));
  return out;
}

// The glyph read at (line, index) wins by `lead` over the true one.
void misread(std::vector<MrzLineScores>& zone, const std::vector<std::string>& truth, std::size_t line,
             std::size_t index, char read, float lead) {
  auto& cell = zone[line][index];
  const auto right = static_cast<std::size_t>(mrzGlyphIndex(truth[line][index]));
  cell[static_cast<std::size_t>(mrzGlyphIndex(read))] = cell[right] + lead;
}

struct FormatCase {
  const char* name;
  std::vector<std::string> lines;
  MrzFormat format;
};

class DecodesEveryFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DecodesEveryFormat, CleanLinesDecodeUnchanged) {
  const auto& c = GetParam();
  ASSERT_TRUE(mrzChecksHold(c.lines)) << c.name;
  const auto text = decodeMrz(clean(c.lines));
  ASSERT_TRUE(text) << c.name;
  EXPECT_EQ(text->format, c.format);
  EXPECT_EQ(text->lines, c.lines);
  EXPECT_EQ(text->repairs, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, DecodesEveryFormat,
                         ::testing::Values(FormatCase{"TD1", kTd1, MrzFormat::td1}, FormatCase{"TD2", kTd2, MrzFormat::td2},
                                           FormatCase{"TD3", kTd3, MrzFormat::td3},
                                           FormatCase{"MRV-A", kMrvA, MrzFormat::mrvA},
                                           FormatCase{"MRV-B", kMrvB, MrzFormat::mrvB}),
                         [](const auto& testInfo) {
                           std::string name = testInfo.param.name;
                           std::erase(name, '-');
                           return name;
                         });

struct Misread {
  const char* name;
  std::vector<std::string> truth;
  std::vector<std::tuple<std::size_t, std::size_t, char, float>> errors;
  // The repaired lines, or nothing when the zone must be refused.
  std::optional<std::vector<std::string>> expected;
  int repairs = 0;
  // Cells read right with only this score.
  std::vector<std::tuple<std::size_t, std::size_t, float>> faint = {};
};

// The TD3 document number and its digit, all read right with only `score`.
std::vector<std::tuple<std::size_t, std::size_t, float>> faintNumber(float score) {
  std::vector<std::tuple<std::size_t, std::size_t, float>> out;
  for (std::size_t i = 0; i < 10; ++i) out.emplace_back(1, i, score);
  return out;
}

// The case's zone as read: its faint cells and misreads applied.
std::vector<MrzLineScores> readZone(const Misread& c) {
  auto zone = clean(c.truth);
  for (const auto& [line, index, score] : c.faint) {
    zone[line][index][static_cast<std::size_t>(mrzGlyphIndex(c.truth[line][index]))] = score;
  }
  for (const auto& [line, index, read, lead] : c.errors) misread(zone, c.truth, line, index, read, lead);
  return zone;
}

class ChecksDecide : public ::testing::TestWithParam<Misread> {};

TEST_P(ChecksDecide, OneCloseChangePerCheckedFieldAtMost) {
  const auto& c = GetParam();
  const auto text = decodeMrz(readZone(c));
  if (!c.expected) {
    EXPECT_FALSE(text) << c.name << ": " << (text ? text->lines[1] : "");
    return;
  }
  ASSERT_TRUE(text) << c.name;
  EXPECT_EQ(text->lines, *c.expected) << c.name;
  EXPECT_EQ(text->repairs, c.repairs) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Repairs, ChecksDecide,
    ::testing::Values(
        // A birth-date digit read as its look-alike: the check digit restores it.
        Misread{"DateDigitRestored", kTd3, {{1, 15, '8', 0.04F}}, kTd3, 1},
        // A '<' in the optional data read as E: the optional field's digit restores it.
        Misread{"FillerRestored", kTd3, {{1, 40, 'E', 0.05F}}, kTd3, 1},
        // One misread in each of two fields: one change each.
        Misread{"OneChangeInEachField", kTd1, {{0, 8, '7', 0.03F}, {1, 3, '6', 0.03F}}, kTd1, 2},
        // Two misreads in one field: refused, not "repaired" into another number.
        Misread{"TwoChangesInOneField", kTd3, {{1, 1, '3', 0.03F}, {1, 2, '6', 0.03F}}, std::nullopt},
        // A confident misread is not overruled by the check digit.
        Misread{"ConfidentMisreadRefused", kTd3, {{1, 16, '3', 0.4F}}, std::nullopt},
        // A letter where a date holds digits loses a close call to the digit...
        Misread{"DigitPreferredInDate", kTd2, {{1, 14, 'B', 0.02F}}, kTd2, 0},
        // ...and a digit in a name loses a close call to the letter.
        Misread{"LetterPreferredInName", kTd3, {{0, 10, '5', 0.01F}}, kTd3, 0},
        // A name letter barely ahead of its rival: no check digit would catch
        // the misread, so the zone is unreadable rather than wrong.
        Misread{"CloseCallInANameRefused", kTd3, {{0, 6, 'P', 0.01F}}, std::nullopt},
        // A speck by a G's foot makes a Q: a Q needs a wider lead over a G.
        Misread{"QNarrowlyOverGInANameRefused", kIngaTd3, {{0, 17, 'Q', 0.03F}}, std::nullopt},
        Misread{"QClearlyOverGInANameRead", kIngaTd3, {{0, 17, 'Q', 0.08F}},
                std::vector<std::string>{"P<UTOERIKSSON<<INQA<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        Misread{"GNarrowlyOverQInANameRead", kIngaTd3, {{0, 17, 'Q', -0.04F}}, kIngaTd3, 0},
        // Blur flattens an O's side into a D: a D needs the same wider lead.
        Misread{"DNarrowlyOverOInANameRefused", kTd3, {{0, 11, 'D', 0.03F}}, std::nullopt},
        Misread{"DClearlyOverOInANameRead", kTd3, {{0, 11, 'D', 0.08F}},
                std::vector<std::string>{"P<UTOERIKSSDN<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        // Faded print loses an E's bars and a U's right stroke: a C needs the
        // same wider lead over an E, an L a wider one still over a U.
        Misread{"CNarrowlyOverEInANameRefused", kTd3, {{0, 5, 'C', 0.05F}}, std::nullopt},
        Misread{"CClearlyOverEInANameRead", kTd3, {{0, 5, 'C', 0.08F}},
                std::vector<std::string>{"P<UTOCRIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        Misread{"LNarrowlyOverUInANameRefused", kUllaTd3, {{0, 15, 'L', 0.09F}}, std::nullopt},
        Misread{"LClearlyOverUInANameRead", kUllaTd3, {{0, 15, 'L', 0.12F}},
                std::vector<std::string>{"P<UTOERIKSSON<<LLLA<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        // Sharpened soft print may read an H as an N just past the margin:
        // an N needs a little more than the margin over an H.
        Misread{"NJustPastTheMarginOverHInANameRefused", kJohnTd3, {{0, 17, 'N', 0.038F}}, std::nullopt},
        Misread{"NClearlyOverHInANameRead", kJohnTd3, {{0, 17, 'N', 0.045F}},
                std::vector<std::string>{"P<UTOERIKSSON<<JONN<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        // A B that lost its middle bar reads as a D just past the margin: a
        // D needs half as much again over a B.
        Misread{"DJustPastTheMarginOverBInANameRefused", kBergTd3, {{0, 5, 'D', 0.045F}}, std::nullopt},
        Misread{"DClearlyOverBInANameRead", kBergTd3, {{0, 5, 'D', 0.06F}},
                std::vector<std::string>{"P<UTODERG<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0},
        // A state's code is one of few: a close call that leaves one known
        // code is settled, one between two known codes is refused.
        // Unchecked data that may hold digits and letters: only the shape
        // tells 6 from G, so such a call needs a wider margin than others.
        Misread{"DigitOrLetterInUncheckedDataRefused", kMrvA, {{1, 28, 'G', 0.03F}}, std::nullopt},
        Misread{"CloseCallInTheIssuingStateSettledByTheCode", kTd1, {{0, 4, 'D', 0.015F}}, kTd1, 1},
        Misread{"CloseCallBetweenTwoStateCodesRefused", kBritishTd3, {{0, 4, 'D', 0.01F}}, std::nullopt},
        Misread{"ClearUnknownStateCodeKept", kTd1, {{1, 17, 'D', 0.2F}},
                std::vector<std::string>{kTd1[0], "7408122F1204159UTD<<<<<<<<<<<6", kTd1[2]}, 0},
        // A letter the check digit weighs like the digit (E like 4) still
        // breaks the date: a digit close behind it stands in, a clear letter
        // makes the zone unreadable; a clear digit in a name is no name.
        Misread{"DigitCloseBehindALetterInADateRead", kTd2, {{1, 14, 'E', 0.08F}}, kTd2, 0},
        Misread{"LetterWeighedLikeTheDigitRefused", kTd2, {{1, 14, 'E', 0.2F}}, std::nullopt},
        Misread{"ClearDigitInANameRefused", kTd3, {{0, 10, '5', 0.1F}}, std::nullopt},
        // A check digit weighs S like 8: it confirms the digit against B but
        // not against S, so a near tie with S is no reading at all.
        Misread{"CloseRivalTheDigitTellsApartKept", kTd3, {{1, 1, 'B', -0.01F}}, kTd3, 0},
        Misread{"CloseRivalWeighedAlikeRefused", kTd3, {{1, 1, 'S', -0.01F}}, std::nullopt},
        Misread{"RivalWeighedAlikeBarelyAheadRefused", kTd3, {{1, 7, 'M', 0.01F}}, std::nullopt},
        // G and Q weigh alike too, and a Q needs the wider lead over a G.
        Misread{"QNarrowlyOverGInCheckedDataRefused", kGTd3, {{1, 35, 'Q', 0.03F}}, std::nullopt},
        Misread{"GNarrowlyOverQInCheckedDataRead", kGTd3, {{1, 35, 'Q', -0.04F}}, kGTd3, 0},
        // Nothing but its own digit checks the document number: once that
        // digit has repaired one character, a faint one elsewhere in the
        // number is refused; in a date the overall digit still checks it.
        Misread{"RepairedNumberWithAFaintCharacterRefused", kTd3, {{1, 1, '9', 0.03F}}, std::nullopt, 0, {{1, 4, 0.65F}}},
        Misread{"RepairedNumberOtherwiseStrongRead", kTd3, {{1, 1, '9', 0.03F}}, kTd3, 1},
        Misread{"FaintCharacterInAnUnrepairedNumberRead", kTd3, {}, kTd3, 0, {{1, 4, 0.65F}}},
        Misread{"RepairedDateWithAFaintCharacterRead", kTd3, {{1, 15, '8', 0.04F}}, kTd3, 1, {{1, 16, 0.65F}}},
        // Nor does that digit overturn a clear reading of the number, which a
        // second misread it makes up for most often leaves; a date it may.
        Misread{"NumberRepairOverturningAClearReadingRefused", kTd3, {{1, 1, '9', 0.07F}}, std::nullopt},
        Misread{"NumberRepairOfANarrowReadingRead", kTd3, {{1, 1, '9', 0.05F}}, kTd3, 1},
        Misread{"DateRepairOverturningAClearReadingRead", kTd3, {{1, 15, '8', 0.08F}}, kTd3, 1},
        // So too in a personal number, where letters and digits both stand.
        Misread{"PersonalNumberRepairOverturningAClearReadingRefused", kTd3, {{1, 31, 'B', 0.08F}}, std::nullopt},
        Misread{"PersonalNumberRepairOfANarrowReadingRead", kTd3, {{1, 31, 'B', 0.05F}}, kTd3, 1},
        // ...and so is a close call elsewhere in it, which a second misread
        // passing the digit by chance looks like.
        Misread{"RepairedNumberWithACloseCallRefused", kTd3, {{1, 1, '9', 0.03F}, {1, 4, 'V', -0.03F}}, std::nullopt},
        Misread{"RepairedNumberWithARivalWellBehindRead", kTd3, {{1, 1, '9', 0.03F}, {1, 4, 'V', -0.10F}}, kTd3, 1},
        // Beside a repair, a letter behind a digit must trail it by the
        // margin letters and digits keep where both may stand.
        Misread{"RepairedNumberWithALetterCloseBehindADigitRefused", kTd3, {{1, 1, '9', 0.03F}, {1, 4, 'V', -0.06F}},
                std::nullopt},
        // The personal number mixes letters and digits as the document
        // number does: once repaired, a faint character in it is refused.
        Misread{"RepairedPersonalNumberWithAFaintCharacterRefused", kTd3, {{1, 40, 'E', 0.05F}}, std::nullopt, 0,
                {{1, 30, 0.65F}}},
        // A number read faintly throughout holds several misreads as often as
        // not, and its one digit passes them one time in ten.
        Misread{"NumberReadFaintlyThroughoutRefused", kTd3, {}, std::nullopt, 0, faintNumber(0.7F)},
        Misread{"NumberReadFairlyThroughoutRead", kTd3, {}, kTd3, 0, faintNumber(0.8F)},
        // Two close misreads whose weights make up for each other hold the
        // check as well as the truth does.
        Misread{"TwoCloseMisreadsThatCancelRefused", kTd3, {{1, 1, 'B', 0.008F}, {1, 3, 'B', 0.008F}}, std::nullopt},
        Misread{"TwoCloseRivalsThatCancelRefused", kTd3, {{1, 1, 'B', -0.008F}, {1, 3, 'B', -0.008F}}, std::nullopt},
        // Where digits and letters both stand, a nought and an O are told
        // apart by shape alone: two such swaps at weights 7 and 3 hold the
        // digit alike, and need the wider margin a digit-or-letter call gets.
        // Each in doubt by itself is enough, in sets of any size.
        Misread{"NoughtsForOsThatCancelRefused", kOsTd3, {{1, 3, '0', 0.03F}, {1, 4, '0', 0.03F}}, std::nullopt},
        Misread{"NoughtsForOsEachInDoubtRefused", kOsTd3, {{1, 3, '0', 0.06F}, {1, 4, '0', 0.06F}}, std::nullopt},
        Misread{"ThreeNoughtsForOsRefused", kThreeOsTd3,
                {{1, 2, '0', 0.07F}, {1, 5, '0', 0.05F}, {1, 7, '0', 0.07F}}, std::nullopt},
        Misread{"OsCloseToNoughtsRefused", kOsTd3, {{1, 3, '0', -0.06F}, {1, 4, '0', -0.06F}}, std::nullopt},
        Misread{"NoughtsWellBehindTheOsRead", kOsTd3, {{1, 3, '0', -0.09F}, {1, 4, '0', -0.09F}}, kOsTd3, 0},
        Misread{"OneNoughtCloseToItsORead", kOsTd3, {{1, 3, '0', -0.06F}, {1, 4, '0', -0.09F}}, kOsTd3, 0},
        // An O in doubt with a nought, and an L nearly level with an F at the
        // same weight: the two changes cancel, and the O's doubt is the pair's.
        Misread{"NoughtForOAndFForLThatCancelRefused", kOsTd3, {{1, 3, '0', -0.04F}, {1, 0, 'F', -0.005F}},
                std::nullopt},
        Misread{"NoughtWellBehindItsOWithFForLRead", kOsTd3, {{1, 3, '0', -0.09F}, {1, 0, 'F', -0.005F}}, kOsTd3, 0},
        // The document code is one of few letters: a close rival that is no
        // code of the format leaves it read, a rival code does not.
        Misread{"CodeCloseToANonCodeRead", kTd1, {{0, 0, '1', -0.01F}}, kTd1, 0},
        Misread{"CodeCloseToAnotherCodeRefused", kTd1, {{0, 0, 'A', -0.01F}}, std::nullopt},
        // After three fillers a name is over: a mark in its padding is the
        // filler when that is close, and the zone is refused when it is not.
        Misread{"MarkInNamePaddingIsTheFiller", kMrvB, {{0, 30, 'X', 0.05F}, {0, 35, 'K', 0.03F}}, kMrvB, 0},
        Misread{"MarkInCardNamePaddingIsTheFiller", kTd1, {{2, 27, 'X', 0.05F}}, kTd1, 0},
        Misread{"ClearMarkInNamePaddingRefused", kTd3, {{0, 40, 'X', 0.3F}}, std::nullopt},
        // Data only the overall digit covers: a filler read as a mark beside
        // fillers is doubtful (K weighs like the filler, so the digit holds),
        // and so is a close call the digit would not catch.
        Misread{"MarkAmongFillersUnderTheOverallDigitRefused", kTd2, {{1, 30, 'K', 0.05F}}, std::nullopt},
        Misread{"CloseCallUnderTheOverallDigitRefused", kTd2, {{1, 30, 'E', -0.01F}}, std::nullopt},
        Misread{"ClearFillersUnderTheOverallDigitRead", kTd1, {{0, 20, 'E', -0.2F}, {1, 25, 'K', -0.1F}}, kTd1, 0},
        // A visa's optional data has no digit: a digit and a letter there must
        // be told apart by shape alone, by a wide lead where they are drawn
        // alike (8 and B) and half as wide where they are not (1 and T, 2 and
        // Z, 4 and A).
        Misread{"LookalikeCloseInOptionalDataRefused", kMrvA, {{1, 32, 'B', -0.07F}}, std::nullopt},
        Misread{"UnlikeRivalsInOptionalDataRead", kMrvA,
                {{1, 29, '2', -0.07F}, {1, 31, 'T', -0.07F}, {1, 33, 'A', -0.07F}}, kMrvA, 0},
        Misread{"UnlikeRivalTooCloseInOptionalDataRefused", kMrvA, {{1, 31, 'T', -0.05F}}, std::nullopt},
        // In a name, a filler's cell takes in the edge of the glyph beside
        // it: a filler read just ahead of a letter is the filler, a tie is
        // not, and a letter just ahead of another is still in doubt.
        Misread{"FillerJustAheadOfALetterInANameRead", kTd3, {{0, 13, 'K', -0.01F}}, kTd3, 0},
        Misread{"FillerLevelWithALetterInANameRefused", kTd3, {{0, 13, 'K', 0.0F}}, std::nullopt},
        Misread{"LetterJustAheadOfAnotherInANameRefused", kTd3, {{0, 5, 'F', -0.01F}}, std::nullopt},
        // Two fillers part the surname from the given names: no padding yet.
        Misread{"LetterAfterTheSurnameKept", kTd3, {{0, 15, 'E', 0.05F}},
                std::vector<std::string>{"P<UTOERIKSSON<<ENNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]}, 0}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A zone's first lines rule it out only when no reading of the rest would
// let it decode. Every checked field of a two-line zone lies on its second
// line, and every one of a card's on its first two: those lines rule the
// zone out exactly when it fails with the rest read cleanly.
TEST_P(ChecksDecide, FirstLinesRuleOutOnlyZonesThatCannotDecode) {
  const auto& c = GetParam();
  const auto zone = readZone(c);
  const bool decodes = decodeMrz(zone).has_value();
  const std::size_t judged = zone.size() - 1;
  for (std::size_t k = 1; k < zone.size(); ++k) {
    std::vector<MrzLineScores> first(zone.begin(), zone.begin() + static_cast<std::ptrdiff_t>(k));
    const bool ruledOut = mrzZoneRuledOut(first, zone.size());
    if (decodes) {
      EXPECT_FALSE(ruledOut) << c.name << " after " << k;
    }
    if (k == judged) {
      const auto truth = clean(c.truth);
      first.insert(first.end(), truth.begin() + static_cast<std::ptrdiff_t>(k), truth.end());
      EXPECT_EQ(ruledOut, !decodeMrz(first)) << c.name;
    }
  }
}

TEST(MrzFormatDecoder, FirstLinesOfTheWrongLengthRuleTheZoneOut) {
  struct Case {
    const char* name;
    std::vector<std::string> first;
    std::size_t lineCount;
    bool ruledOut;
  };
  const std::vector<Case> cases = {
      {"card line opening a two-line zone", {kTd1[0]}, 2, true},
      {"passport line opening a three-line zone", {kTd3[0]}, 3, true},
      {"card lines of two lengths", {kTd1[0], kTd2[1]}, 3, true},
      {"card lines", {kTd1[0], kTd1[1]}, 3, false},
      {"passport line", {kTd3[0]}, 2, false},
      {"nothing read yet", {}, 2, false},
      {"every line read", kTd3, 2, false},
  };
  for (const auto& c : cases) EXPECT_EQ(mrzZoneRuledOut(clean(c.first), c.lineCount), c.ruledOut) << c.name;
}

// Cells a later look may still change (their best two glyphs within the
// given reach) hold nothing against the zone, up to the number allowed;
// everything else still does.
TEST(MrzFormatDecoder, OpenCellsRuleNothingOut) {
  struct Case {
    const char* name;
    std::vector<std::tuple<std::size_t, char, float>> errors;  // first-line cell, glyph read, lead
    bool ruledOut, ruledOutWithOpenCells;
  };
  const std::vector<Case> cases = {
      {"close call in the name", {{6, 'P', 0.01F}}, true, false},
      {"digit narrowly ahead in the name", {{10, '5', 0.07F}}, true, false},
      {"digit clearly ahead in the name", {{10, '5', 0.2F}}, true, true},
      {"close call in the issuing state", {{3, 'O', 0.01F}}, false, false},
      {"mark in the padding", {{40, 'X', 0.3F}}, true, true},
      {"close call where the padding starts", {{26, 'E', 0.01F}, {40, 'X', 0.3F}}, true, false},
      {"document code a visa's as nearly", {{0, 'V', -0.01F}}, false, false},
      {"two close calls in the name", {{6, 'P', 0.01F}, {8, 'X', 0.01F}}, true, true},
  };
  for (const auto& c : cases) {
    auto zone = clean(kTd3);
    for (const auto& [index, read, lead] : c.errors) misread(zone, kTd3, 0, index, read, lead);
    const std::vector<MrzLineScores> first = {zone[0]};
    EXPECT_EQ(mrzZoneRuledOut(first, 2), c.ruledOut) << c.name;
    EXPECT_EQ(mrzZoneRuledOut(first, 2, {}, 0.1F, 1), c.ruledOutWithOpenCells) << c.name;
  }
}

struct WeakCells {
  const char* name;
  std::vector<std::string> truth;
  // Cells read with a low score for the glyph given, the true one trailing.
  std::vector<std::tuple<std::size_t, std::size_t, char>> cells;
  bool read;
};

class WeakCellsDecide : public ::testing::TestWithParam<WeakCells> {};

TEST_P(WeakCellsDecide, AtMostOneWeakCellPerCheckedField) {
  const auto& c = GetParam();
  auto zone = clean(c.truth);
  std::vector<std::string> lines = c.truth;
  for (const auto& [line, index, read] : c.cells) {
    auto& cell = zone[line][index];
    cell[static_cast<std::size_t>(mrzGlyphIndex(c.truth[line][index]))] = 0.45F;
    cell[static_cast<std::size_t>(mrzGlyphIndex(read))] = 0.55F;
    lines[line][index] = read;
  }
  ASSERT_TRUE(mrzChecksHold(lines)) << c.name;
  const auto text = decodeMrz(zone);
  EXPECT_EQ(text.has_value(), c.read) << c.name << ": " << (text ? text->lines[1] : "");
  if (text) {
    EXPECT_EQ(text->lines, lines) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Weak, WeakCellsDecide,
    ::testing::Values(
        // 8 to 9 and 9 to 6 in the document number make up for each other in
        // its digit and in the overall one.
        WeakCells{"TwoWeakMisreadsThatHoldTheDigitRefused", kTd3, {{1, 1, '9'}, {1, 2, '6'}}, false},
        WeakCells{"TwoWeakCellsReadRightRefused", kTd3, {{1, 1, '8'}, {1, 2, '9'}}, false},
        WeakCells{"OneWeakCellInAFieldRead", kTd3, {{1, 1, '8'}}, true},
        WeakCells{"WeakCellsInDifferentFieldsRead", kTd3, {{1, 1, '8'}, {1, 14, '4'}}, true},
        // Under the overall digit alone, or under none, one weak cell is too many.
        WeakCells{"WeakNameLetterRefused", kTd3, {{0, 6, 'R'}}, false},
        WeakCells{"WeakFillerUnderTheOverallDigitRefused", kTd2, {{1, 30, '<'}}, false},
        // Past the three fillers that end a name only fillers stand, faint or not;
        // the three themselves may still be a letter read faintly.
        WeakCells{"WeakFillersInNamePaddingRead", kTd3, {{0, 40, '<'}, {0, 43, '<'}}, true},
        WeakCells{"WeakFillerWherePaddingStartsRefused", kTd3, {{0, 25, '<'}}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MrzFormatDecoder, ANameOpensWithASurnameOrTwoFillers) {
  struct Case {
    std::vector<std::string> lines;
    bool read;
  };
  const std::vector<Case> cases = {
      {kTd3, true},
      // No surname: the given names follow the two fillers that part them from it.
      {{"P<UTO<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<<<<<<<<<", kTd3[1]}, true},
      // A first letter read as a filler.
      {{"P<UTO<RIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]}, false},
      {{kTd1[0], kTd1[1], "<RIKSSON<<ANNA<MARIA<<<<<<<<<<"}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeMrz(clean(c.lines)).has_value(), c.read) << c.lines.front() << " " << c.lines.back();
  }
}

TEST(MrzFormatDecoder, AStatesCodeOpensWithALetter) {
  struct Case {
    std::vector<std::string> lines;
    bool read;
  };
  const std::vector<Case> cases = {
      // Germany's one-letter code, filled at its end.
      {{"P<D<<ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]}, true},
      // The name line read a cell out: the document code's filler opens the
      // issuing state's code.
      {{"PP<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<", kTd3[1]}, false},
      {{kTd3[0], "L898902C36<UT7408122F1204159ZE184226B<<<<<10"}, false},
      {{kTd1[0], "7408122F1204159<UT<<<<<<<<<<<6", kTd1[2]}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeMrz(clean(c.lines)).has_value(), c.read) << c.lines.front() << " " << c.lines[1];
  }
}

struct AmongFillers {
  const char* name;
  std::string optional;  // the visa's optional data, in which every K reads with `score`
  float score;
  bool read;
};

class CharactersAmongFillers : public ::testing::TestWithParam<AmongFillers> {};

// The fillers score 0.95.
TEST_P(CharactersAmongFillers, MustReadAboutAsFirmlyAsThey) {
  const auto& c = GetParam();
  const std::vector<std::string> lines = {kMrvB[0], kMrvB[1].substr(0, 28) + c.optional};
  auto zone = clean(lines);
  for (std::size_t i = 28; i < 36; ++i) {
    if (lines[1][i] == 'K') zone[1][i][static_cast<std::size_t>(mrzGlyphIndex('K'))] = c.score;
  }
  EXPECT_EQ(decodeMrz(zone).has_value(), c.read);
}

INSTANTIATE_TEST_SUITE_P(
    MrzFormatDecoder, CharactersAmongFillers,
    ::testing::Values(AmongFillers{"AtTheLineEndFirm", "<<<<<<<K", 0.9F, true},
                      AmongFillers{"AtTheLineEndFaint", "<<<<<<<K", 0.87F, false},
                      AmongFillers{"TwoBetweenFillersFaint", "<<<KK<<<", 0.8F, false},
                      AmongFillers{"ThreeBetweenFillersAreData", "<<KKK<<<", 0.8F, true},
                      AmongFillers{"AtTheFieldStartAreData", "KK<<<<<<", 0.8F, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MrzFormatDecoder, EveryRivalIsHeldToItsOwnMargin) {
  // An O in the visa's optional data, where a nought may stand as well.
  const std::vector<std::string> lines = {kMrvA[0], "L8988901C4XXX4009078F96121096ZE184226BO<<<<<"};
  struct Case {
    float q, nought;
    bool read;
  };
  // The O scores 0.95; a Q is held to the plain margin, a nought to a wider one.
  for (const auto& c : {Case{0.9F, 0.85F, true}, Case{0.9F, 0.88F, false}, Case{0.3F, 0.88F, false}}) {
    auto zone = clean(lines);
    zone[1][38][static_cast<std::size_t>(mrzGlyphIndex('Q'))] = c.q;
    zone[1][38][static_cast<std::size_t>(mrzGlyphIndex('0'))] = c.nought;
    EXPECT_EQ(decodeMrz(zone).has_value(), c.read) << c.q << " " << c.nought;
  }
}

TEST(MrzFormatDecoder, AVisaIsNotDecodedAsAPassport) {
  // The visa's data runs into positions a passport reserves for check digits.
  const auto text = decodeMrz(clean(kMrvA));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->format, MrzFormat::mrvA);
  EXPECT_EQ(text->lines, kMrvA);
  // The same lines with a passport's document code fail the passport checks.
  auto asPassport = kMrvA;
  asPassport[0][0] = 'P';
  EXPECT_FALSE(decodeMrz(clean(asPassport)));
}

TEST(MrzFormatDecoder, LongDocumentNumberContinuesInOptionalData) {
  const std::vector<std::string> lines = {"I<UTOD23145890<AB112237<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<0",
                                          "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};
  const auto text = decodeMrz(clean(lines));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->lines, lines);
}

TEST(MrzFormatDecoder, ShapesThatAreNoZoneAreRefused) {
  EXPECT_FALSE(decodeMrz({}));
  EXPECT_FALSE(decodeMrz(clean({kTd3[0], kTd2[1]})));
  EXPECT_FALSE(decodeMrz(clean({kTd1[0], kTd1[1]})));
}

TEST(MrzFormatDecoder, AlternativesStayOutsideTheCheckedFields) {
  auto zone = clean(kTd3);
  // A doubtful name letter: its close rival becomes the first alternative.
  zone[0][6][static_cast<std::size_t>(mrzGlyphIndex('P'))] = 0.9F;
  const auto text = decodeMrz(zone);
  ASSERT_TRUE(text);
  ASSERT_FALSE(text->alternatives[0].empty());
  EXPECT_EQ(text->alternatives[0].front(), "P<UTOEPIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<");
  EXPECT_TRUE(text->alternatives[1].empty());
}

}  // namespace
}  // namespace ardenlume::platform
