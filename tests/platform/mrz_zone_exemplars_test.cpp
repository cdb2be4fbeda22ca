#include "platform/mrz_zone_exemplars.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>
#include <vector>

namespace ardenlume::platform {
namespace {

constexpr int kCols = MrzGlyphClassifier::kWidth + 2, kRows = MrzGlyphClassifier::kHeight + 2;

// Each glyph's print in this zone: a smooth pattern of its own, so that
// cells of one glyph match closely and cells of two glyphs hardly at all.
cv::Mat printOf(char glyph) {
  cv::RNG rng(static_cast<std::uint64_t>(glyph) * 7919U + 1U);
  cv::Mat pattern(kRows, kCols, CV_32F);
  rng.fill(pattern, cv::RNG::UNIFORM, 0.0, 255.0);
  cv::GaussianBlur(pattern, pattern, cv::Size(0, 0), 1.2);
  return pattern;
}

// The glyph printed with a little noise of its own, as every cell is.
cv::Mat noisyPrintOf(char glyph, std::uint64_t cell, double noiseDeviation) {
  cv::RNG rng(cell + 17U);
  cv::Mat noise(kRows, kCols, CV_32F);
  rng.fill(noise, cv::RNG::NORMAL, 0.0, noiseDeviation);
  return printOf(glyph) + noise;
}

// A zone read clearly: every cell scores its own glyph well above the rest
// and shows that glyph's print. The less noise, the crisper the print: at 6
// its cells of one glyph match one another at about 0.9, at 1 above 0.99.
std::vector<MrzLineRead> zoneOf(const std::vector<std::string>& lines, double noiseDeviation = 6.0) {
  std::vector<MrzLineRead> out;
  std::uint64_t cell = 0;
  for (const auto& text : lines) {
    MrzLineRead line;
    line.cells = cleanScores(text);
    line.cellCount = static_cast<int>(text.size());
    for (char c : text) line.windows.push_back(noisyPrintOf(c, cell++, noiseDeviation));
    out.push_back(std::move(line));
  }
  return out;
}

// The cell at (line, index) shows `printed` but scores `read` and `rival`
// as given against the font's references.
void closeCall(std::vector<MrzLineRead>& zone, std::size_t line, std::size_t index, char printed, char read,
               float readScore, char rival, float rivalScore) {
  auto& cell = zone[line].cells[index];
  cell.fill(0.3F);
  cell[static_cast<std::size_t>(mrzGlyphIndex(read))] = readScore;
  cell[static_cast<std::size_t>(mrzGlyphIndex(rival))] = rivalScore;
  zone[line].windows[index] = printOf(printed);
}

// The zone read as `truth` when `read`, refused otherwise.
void expectRead(const std::optional<MrzZoneText>& text, const std::vector<std::string>& truth, bool read,
                const std::string& label) {
  if (!read) {
    EXPECT_FALSE(text) << label << ": " << (text ? text->lines.back() : "");
    return;
  }
  ASSERT_TRUE(text) << label;
  EXPECT_EQ(text->lines, truth) << label;
}

const std::vector<std::string> kHannaTd3 = {"P<UTOHANSSON<<HANNA<<<<<<<<<<<<<<<<<<<<<<<<<",
                                            "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kMrvA = {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                        "L8988901C4XXX4009078F96121096ZE184226B<<<<<<"};

struct SettledCall {
  const char* name;
  char printed, read, rival;
};

void PrintTo(const SettledCall& c, std::ostream* os) { *os << c.name; }

class ZonePrintSettles : public ::testing::TestWithParam<SettledCall> {};

// Nothing but the shape tells the name's letters apart, and the references
// call it a tie: the zone's own N and H say which it is.
TEST_P(ZonePrintSettles, ACloseCallInAName) {
  const auto& c = GetParam();
  auto truth = kHannaTd3;
  truth[0][16] = c.printed;
  auto zone = zoneOf(truth);
  closeCall(zone, 0, 16, c.printed, c.read, 0.81F, c.rival, 0.80F);
  const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
  ASSERT_FALSE(decodeMrz(scores)) << c.name << ": the references alone leave it a close call";
  const auto text = decodeMrzZone(zone);
  expectRead(text, truth, true, c.name);
}

INSTANTIATE_TEST_SUITE_P(OwnPrint, ZonePrintSettles,
                         ::testing::Values(SettledCall{"NBehindH", 'N', 'H', 'N'}, SettledCall{"HBehindN", 'H', 'N', 'H'},
                                           SettledCall{"NAheadOfH", 'N', 'N', 'H'}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct GuardCase {
  const char* name;
  char printed;
  bool refused;
};

void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }

class ZonePrintGuards : public ::testing::TestWithParam<GuardCase> {};

// An O in a visa's optional data, where no digit checks it, scores clearly
// above every letter but only a little above the nought: when it looks like
// the zone's own noughts (those of its dates), it may be one, and the zone
// is refused rather than read wrong.
TEST_P(ZonePrintGuards, AnUncheckedLetterThatLooksLikeTheZonesDigit) {
  const auto& c = GetParam();
  auto truth = kMrvA;
  truth[1][32] = c.printed;
  auto zone = zoneOf(truth);
  closeCall(zone, 1, 32, c.printed, 'O', 0.95F, 'G', 0.90F);
  zone[1].cells[32][static_cast<std::size_t>(mrzGlyphIndex('0'))] = 0.895F;
  const auto text = decodeMrzZone(zone);
  expectRead(text, truth, !c.refused, c.name);
}

INSTANTIATE_TEST_SUITE_P(OwnPrint, ZonePrintGuards,
                         ::testing::Values(GuardCase{"NoughtReadAsORefused", '0', true},
                                           GuardCase{"OUnlikeTheNoughtsRead", 'O', false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct LookalikeCase {
  const char* name;
  char printed;             // at both places
  float oScore, zeroScore;  // against the references
  // The zone's only other nought is a check digit.
  bool singleNought = false;
};

void PrintTo(const LookalikeCase& c, std::ostream* os) { *os << c.name; }

class ZoneDigitsTell : public ::testing::TestWithParam<LookalikeCase> {};

// A document number with noughts (or Os) at two places the digits weigh 7
// and 3: whichever way both are read, the number's digit and the overall one
// hold, and the references alone leave the zone unread. The zone's dates and
// check digits show its noughts, its name its Os.
TEST_P(ZoneDigitsTell, NoughtFromOInADocumentNumber) {
  const auto& c = GetParam();
  const std::vector<std::string> noughts = {kHannaTd3[0], c.singleNought
                                                              ? "00AB123450UTO7418123F1214172ZE184226B<<<<<14"
                                                              : "00AB123450UTO7408122F1204159ZE184226B<<<<<12"};
  auto ohs = noughts;
  ohs[1].replace(0, 2, "OO");
  const auto& truth = c.printed == '0' ? noughts : ohs;
  auto zone = zoneOf(truth);
  for (const std::size_t index : {0U, 1U}) closeCall(zone, 1, index, c.printed, 'O', c.oScore, '0', c.zeroScore);
  const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
  EXPECT_FALSE(decodeMrz(scores)) << c.name << ": the digits pass either way, so the references alone are no guide";
  const auto text = decodeMrzZone(zone);
  expectRead(text, truth, true, c.name);
}

INSTANTIATE_TEST_SUITE_P(OwnPrint, ZoneDigitsTell,
                         ::testing::Values(LookalikeCase{"NoughtsScoredAsOs", '0', 0.93F, 0.88F},
                                           LookalikeCase{"OsScoredAsNoughts", 'O', 0.88F, 0.93F},
                                           LookalikeCase{"OsScoredAsOs", 'O', 0.93F, 0.88F},
                                           LookalikeCase{"NoughtsScoredAsOsBesideASingleNought", '0', 0.93F, 0.88F,
                                                         true},
                                           LookalikeCase{"OsScoredAsNoughtsBesideASingleNought", 'O', 0.88F, 0.93F,
                                                         true}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A cell the references call a nought, unlike the zone's noughts, in a zone
// that shows no O to compare it with: it may be any glyph (a D, a G) as
// well as an O, so it is not turned into the O that its number's digit
// happens to take; the repair that would make it one is too wide for a
// document number, and the zone stays unread.
TEST(MrzZoneExemplars, ACellUnlikeTheZonesNoughtsIsNotMadeAnOWithoutOsToCompare) {
  const std::vector<std::string> text = {"P<GBRSMITH<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<",
                                         "L8O89021C7GBR7408122F1204159ZE184226B<<<<<18"};
  ASSERT_TRUE(mrzChecksHold(text));
  auto zone = zoneOf(text);
  closeCall(zone, 1, 2, 'D', '0', 0.93F, 'O', 0.84F);
  EXPECT_FALSE(decodeMrzZone(zone)) << decodeMrzZone(zone)->lines[1];
}

// Nothing checks a visa's optional data, and the references call an O there
// a nought by less than the call needs. The zone's noughts (those of its
// dates) and the O of its name tell which it is, though the references score
// that O as high as a nought too, as they often do: a name holds no digit.
TEST(MrzZoneExemplars, AnOInANameShowsTheZonesOsThoughTheReferencesCallItANoughtToo) {
  for (const char printed : {'O', '0'}) {
    std::vector<std::string> truth = {"V<GBRSMITH<<JOHN<<<<<<<<<<<<<<<<<<<<<<<<<<<<", kMrvA[1]};
    truth[1][32] = printed;
    auto zone = zoneOf(truth);
    closeCall(zone, 1, 32, printed, '0', 0.95F, 'O', 0.88F);
    zone[0].cells[13][static_cast<std::size_t>(mrzGlyphIndex('0'))] = 0.95F;
    const auto text = decodeMrzZone(zone);
    expectRead(text, truth, true, std::string(1, printed));
  }
}

struct RuledOutCase {
  const char* name;
  char printed;
  float zeroScore, oScore;  // against the references
  bool read;
};

void PrintTo(const RuledOutCase& c, std::ostream* os) { *os << c.name; }

class NameCellLikeTheZonesOs : public ::testing::TestWithParam<RuledOutCase> {};

// A name holds no digit. A cell of it the references score as a nought, or
// nearly, is the O the zone's own O (of its state's code) shows; a cell
// like no O of the zone is left in doubt.
TEST_P(NameCellLikeTheZonesOs, IsAnOThoughTheReferencesLeanToANought) {
  const auto& c = GetParam();
  auto truth = kHannaTd3;
  truth[0][10] = c.printed;
  auto zone = zoneOf(truth);
  closeCall(zone, 0, 10, c.printed, '0', c.zeroScore, 'O', c.oScore);
  const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
  ASSERT_FALSE(decodeMrz(scores)) << c.name << ": the references alone leave the name in doubt";
  const auto text = decodeMrzZone(zone);
  expectRead(text, truth, c.read, c.name);
}

INSTANTIATE_TEST_SUITE_P(OwnPrint, NameCellLikeTheZonesOs,
                         ::testing::Values(RuledOutCase{"NoughtLeadsClearly", 'O', 0.95F, 0.9F, true},
                                           RuledOutCase{"NoughtCloseBehind", 'O', 0.93F, 0.9F, true},
                                           RuledOutCase{"ADLikeNoOIsLeftInDoubt", 'D', 0.95F, 0.9F, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A crisp print (its cells of one glyph match one another above 0.99)
// whose Os are drawn round, much like its noughts: an O matches the zone's
// noughts at about 0.97.
std::vector<MrzLineRead> crispZoneWithRoundOs(const std::vector<std::string>& lines) {
  auto zone = zoneOf(lines, 1.0);
  std::uint64_t seed = 0;
  for (std::size_t l = 0; l < zone.size(); ++l) {
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      if (lines[l][i] == 'O') zone[l].windows[i] = 0.8 * noisyPrintOf('0', seed += 101, 1.0) + 0.2 * printOf('O');
    }
  }
  return zone;
}

// A nought or an O in a visa's optional data, which the references score
// alike and the zone's prints tell apart only narrowly. In a crisp print a
// cell that matches the zone's own noughts (or Os) as closely as they match
// one another is one of them.
TEST(MrzZoneExemplars, ACrispPrintTellsANoughtFromARoundOInUncheckedData) {
  for (const char printed : {'0', 'O'}) {
    std::vector<std::string> truth = {"V<UTOJOHNSON<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<", kMrvA[1]};
    truth[1][32] = printed;
    auto zone = crispZoneWithRoundOs(truth);
    const cv::Mat window = zone[1].windows[32];
    closeCall(zone, 1, 32, printed, '0', 0.93F, 'O', 0.93F);
    zone[1].windows[32] = window;
    const auto text = decodeMrzZone(zone);
    expectRead(text, truth, true, std::string(1, printed));
  }
}

// A 6 and a G weigh alike in a check digit (16 is 6 and ten), so where
// either may stand the digit cannot tell them apart; the 6 of the zone's
// birth date shows what its sixes look like, the G of its name its Gs.
TEST(MrzZoneExemplars, SixFromGInADocumentNumber) {
  for (const char printed : {'6', 'G'}) {
    std::vector<std::string> truth = {"P<UTOHANSSON<<GRETA<<<<<<<<<<<<<<<<<<<<<<<<<",
                                      "L898602C37UTO7406128F1204159ZE184226B<<<<<10"};
    truth[1][4] = printed;
    auto zone = zoneOf(truth);
    const char read = printed == '6' ? 'G' : '6';
    closeCall(zone, 1, 4, printed, read, 0.93F, printed, 0.88F);
    const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
    EXPECT_FALSE(decodeMrz(scores)) << printed << ": the digits pass either way";
    const auto text = decodeMrzZone(zone);
    expectRead(text, truth, true, std::string(1, printed));
  }
}

// Nothing checks a visa's optional data, and an 8 and a B there need a
// clear call: the zone's 8s and the B of its name show which a close cell is.
TEST(MrzZoneExemplars, EightFromBInAVisasOptionalData) {
  const std::vector<std::string> truth = {"V<UTOBERG<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<<<<<", kMrvA[1]};
  for (const auto& [index, printed] : {std::pair<std::size_t, char>{37, 'B'}, {32, '8'}}) {
    ASSERT_EQ(truth[1][index], printed);
    auto zone = zoneOf(truth);
    closeCall(zone, 1, index, printed, printed == '8' ? 'B' : '8', 0.93F, printed, 0.88F);
    const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
    EXPECT_FALSE(decodeMrz(scores)) << printed << ": the references alone leave it in doubt";
    const auto text = decodeMrzZone(zone);
    expectRead(text, truth, true, std::string(1, printed));
  }
}

struct ColumnCase {
  const char* name;
  double offsetCells;  // of the name line's grid start from the other line's, along the lines
  bool read;
};

void PrintTo(const ColumnCase& c, std::ostream* os) { *os << c.name; }

class LinesInOneColumn : public ::testing::TestWithParam<ColumnCase> {};

// A zone's lines are printed in one column. A grid that starts a cell away
// from the other line's has read its line one place out (here a name line,
// which no digit checks), and the zone is refused.
TEST_P(LinesInOneColumn, OrTheZoneIsRefused) {
  const auto& c = GetParam();
  auto zone = zoneOf(kHannaTd3);
  const float pitch = 12.0F;
  const cv::Point2f along(0.96F, 0.28F), across(-0.28F, 0.96F);  // lines turned by about 16 degrees
  for (std::size_t l = 0; l < zone.size(); ++l) {
    const cv::Point2f start = cv::Point2f(40.0F, 300.0F) + across * (40.0F * static_cast<float>(l)) +
                              along * static_cast<float>(l == 0 ? c.offsetCells * pitch : 0.0);
    zone[l].gridStart = start;
    zone[l].gridEnd = start + along * (pitch * 44.0F);
  }
  const auto text = decodeMrzZone(zone);
  EXPECT_EQ(text.has_value(), c.read) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Grids, LinesInOneColumn,
                         ::testing::Values(ColumnCase{"Aligned", 0.0, true}, ColumnCase{"AThirdOfACellOff", 0.3, true},
                                           ColumnCase{"ACellLeft", -1.0, false}, ColumnCase{"ACellRight", 1.0, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct UnjudgedCase {
  const char* name;
  char printed, read, rival;
  float readScore, rivalScore;
};

void PrintTo(const UnjudgedCase& c, std::ostream* os) { *os << c.name; }

class WithoutExemplars : public ::testing::TestWithParam<UnjudgedCase> {};

// A close call between glyphs the zone shows nowhere else, or a zone whose
// cells show nothing, is decoded exactly as the references have it.
TEST_P(WithoutExemplars, TheZoneDecodesAsBefore) {
  const auto& c = GetParam();
  for (const bool blank : {false, true}) {
    auto zone = zoneOf(kMrvA);
    closeCall(zone, 0, 8, c.printed, c.read, c.readScore, c.rival, c.rivalScore);
    if (blank) {
      for (auto& line : zone) line.windows.assign(line.windows.size(), cv::Mat());
    }
    const std::vector<MrzLineScores> scores = {zone[0].cells, zone[1].cells};
    const auto before = decodeMrz(scores);
    const auto after = decodeMrzZone(zone);
    ASSERT_EQ(before.has_value(), after.has_value()) << c.name << (blank ? " blank" : "");
    if (before) {
      EXPECT_EQ(before->lines, after->lines) << c.name << (blank ? " blank" : "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(NoExemplars, WithoutExemplars,
                         ::testing::Values(UnjudgedCase{"CloseCallRefused", 'W', 'W', 'Y', 0.81F, 0.80F},
                                           UnjudgedCase{"ClearCallRead", 'W', 'W', 'Y', 0.90F, 0.80F},
                                           UnjudgedCase{"CloseCallWithOnlyTheWinnerPrintedElsewhere", 'R', 'R', 'W',
                                                        0.81F, 0.80F}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ardenlume::platform
