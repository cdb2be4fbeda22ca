// The zone reader on drawn zones: every format read exactly, and lines that
// are not part of the zone (a stray text line, a card edge, a rule) do not
// stop the read.

#include "platform/mrz_line_reader.hpp"

#include <gtest/gtest.h>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "capture/text_region.hpp"
#include "devkit/synthetic_document.hpp"
#include "devkit/synthetic_mrz_frames.hpp"
#include "extensions/image_helpers.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

const std::vector<std::string> kTd3 = {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
                                       "L898902C36UTO7408122F1204159ZE184226B<<<<<10"};
const std::vector<std::string> kTd1 = {"I<UTOD231458907<<<<<<<<<<<<<<<", "7408122F1204159UTO<<<<<<<<<<<6",
                                       "ERIKSSON<<ANNA<MARIA<<<<<<<<<<"};
// Letter O in a line of letters and digit 0 in a line of digits: OCR-B tells
// them apart mostly by height.
const std::vector<std::string> kNoughtsAndOs = {"P<GBROKONKWO<<OTTO<BOB<<<<<<<<<<<<<<<<<<<<<<",
                                                "O0B0O08007GBR8001014M3001019<<<<<<<<<<<<<<<8"};
// Fillers in the second line under close-set letters of the first.
const std::vector<std::string> kTd2 = {"I<GBRMUELLER<<ELIZABETH<ANNE<<<<<<<<", "CV19EL9<<7UTO8507169X3710209<<<<<<<4"};
const std::vector<std::string> kMrvB = {"V<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "L8988901C4XXX4009078F9612109<<<<<<<<"};

MrzLineReader& reader() {
  static MrzLineReader instance(MrzGlyphClassifier::findFont());
  return instance;
}

// Zones are drawn at 9 pixels per millimetre, characters 2.54 mm apart.
constexpr double kPixelsPerMm = 9, kPitch = 2.54 * kPixelsPerMm;

enum class Clutter {
  none,
  strayLineAbove,
  strayLineBelow,
  cardEdgeBelow,
  ruleAbove,
  tableBesideTheLines,
  pageCornerBesideTheLastLine
};

// How the zone is printed: evenly; so bold, with the lines so close, that
// little paper is left between them; with a few characters of the first line
// so faint that they vanish into the paper and leave a gap; or with the end
// or the start of the last line vanished so.
enum class Ink { even, boldAndClose, fadedRun, fadedWideRun, fadedEnd, fadedStart };

// Characters of the first line a faded run takes out, from its 15th on: two,
// or three as glare leaves them.
std::size_t fadedRunLength(Ink ink) { return ink == Ink::fadedRun ? 2 : ink == Ink::fadedWideRun ? 3 : 0; }

// A pale page with the zone drawn at 9 pixels per millimetre, its lines
// `gapMm` apart (as the ink has them when 0), and clutter near it.
ImagePtr page(const std::vector<std::string>& lines, Clutter clutter, Ink ink = Ink::even, double gapMm = 0) {
  const double ppm = kPixelsPerMm, pitch = kPitch;
  cv::Mat image(static_cast<int>(40 * ppm), static_cast<int>(125 * ppm), CV_8UC3, cv::Scalar(232, 240, 236));
  auto font = cv::freetype::createFreeType2();
  font->loadFontData(devkit::ocrbFontPath().string(), 0);
  const double top = 16 * ppm, gap = (gapMm > 0 ? gapMm : ink == Ink::boldAndClose ? 3.7 : 4.4) * ppm;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      const bool faded = (l == 0 && i >= 14 && i < 14 + fadedRunLength(ink)) ||
                         (ink == Ink::fadedEnd && l + 1 == lines.size() && i + 8 >= lines[l].size()) ||
                         (ink == Ink::fadedStart && l + 1 == lines.size() && i < 4);
      const cv::Scalar colour = faded ? cv::Scalar(214, 220, 217) : cv::Scalar(30, 30, 30);
      const cv::Point at(static_cast<int>(6 * ppm + static_cast<double>(i) * pitch), static_cast<int>(top + static_cast<double>(l) * gap));
      font->putText(image, std::string(1, lines[l][i]), at, static_cast<int>(pitch * 1.3), colour, -1, cv::LINE_AA, true);
      if (ink == Ink::boldAndClose) font->putText(image, std::string(1, lines[l][i]), at, static_cast<int>(pitch * 1.3), colour, 3, cv::LINE_AA, true);
    }
  }
  const int width = static_cast<int>(lines[0].size() * pitch);
  const int bottom = static_cast<int>(top + static_cast<double>(lines.size() - 1) * gap);
  switch (clutter) {
    case Clutter::none: break;
    case Clutter::strayLineAbove:
    case Clutter::strayLineBelow: {
      // Ordinary print of the same size and length, close to the zone.
      const double y = clutter == Clutter::strayLineAbove ? top - gap : bottom + gap;
      std::string text;
      for (std::size_t i = 0; i < lines[0].size(); ++i) text += "ANSWERTOLIFE42"[i % 14];
      for (std::size_t i = 0; i < text.size(); ++i) {
        font->putText(image, std::string(1, text[i]),
                      cv::Point(static_cast<int>(6 * ppm + static_cast<double>(i) * pitch), static_cast<int>(y)),
                      static_cast<int>(pitch * 1.3), cv::Scalar(30, 30, 30), -1, cv::LINE_AA, true);
      }
      break;
    }
    case Clutter::cardEdgeBelow:
      // The dark table under the page's lower edge.
      image(cv::Rect(0, bottom + static_cast<int>(2.5 * ppm), image.cols, image.rows - bottom - static_cast<int>(2.5 * ppm)))
          .setTo(cv::Scalar(40, 50, 60));
      break;
    case Clutter::tableBesideTheLines:
      // The page ends just after the lines: a narrow strip of dark table
      // that runs past both.
      image(cv::Rect(static_cast<int>(6 * ppm) + width + static_cast<int>(1.5 * ppm), 0,
                     static_cast<int>(2 * ppm), image.rows))
          .setTo(cv::Scalar(40, 50, 60));
      break;
    case Clutter::pageCornerBesideTheLastLine:
      // The page's lower corner just after the last line: the dark table
      // beyond it shows only beside that line, reaching above and below it
      // yet shorter than two lines.
      image(cv::Rect(static_cast<int>(6 * ppm) + width + static_cast<int>(0.8 * ppm),
                     bottom - static_cast<int>(3.4 * ppm), static_cast<int>(1.5 * ppm), static_cast<int>(5.0 * ppm)))
          .setTo(cv::Scalar(40, 50, 60));
      break;
    case Clutter::ruleAbove:
      cv::line(image, {static_cast<int>(6 * ppm), static_cast<int>(top - 4 * ppm)},
               {static_cast<int>(6 * ppm) + width, static_cast<int>(top - 4 * ppm)}, cv::Scalar(20, 20, 20), 2);
      break;
  }
  cv::GaussianBlur(image, image, cv::Size(0, 0), 0.8);
  return imageFromMat(image);
}

std::vector<std::string> read(const ImagePtr& image) {
  std::vector<std::string> lines;
  auto handle = reader().recognizeText(image, {}, [&](TextRecognitionOutcome outcome) {
    ASSERT_FALSE(outcome.error);
    ASSERT_TRUE(outcome.observations);
    for (const auto& o : *outcome.observations) {
      EXPECT_FALSE(o.candidates.empty());
      EXPECT_LE(o.candidates.size(), 10u);
      lines.push_back(o.candidates.empty() ? "" : o.candidates.front());
    }
  });
  return lines;
}

struct ZoneCase {
  const char* name;
  std::vector<std::string> lines;
  Clutter clutter;
  Ink ink = Ink::even;
  double gapMm = 0;
};

class ReadsTheZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(ReadsTheZone, Exactly) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto& c = GetParam();
  EXPECT_EQ(read(page(c.lines, c.clutter, c.ink, c.gapMm)), c.lines);
}

INSTANTIATE_TEST_SUITE_P(Zones, ReadsTheZone,
                         ::testing::Values(ZoneCase{"Passport", kTd3, Clutter::none}, ZoneCase{"Card", kTd1, Clutter::none},
                                           ZoneCase{"Visa", kMrvB, Clutter::none},
                                           ZoneCase{"CloseSetLines", kTd2, Clutter::none, Ink::even, 3.4},
                                           ZoneCase{"NoughtsAndOs", kNoughtsAndOs, Clutter::none},
                                           ZoneCase{"StrayLineAbovePassport", kTd3, Clutter::strayLineAbove},
                                           ZoneCase{"StrayLineBelowVisa", kMrvB, Clutter::strayLineBelow},
                                           ZoneCase{"StrayLineAboveCard", kTd1, Clutter::strayLineAbove},
                                           ZoneCase{"CardEdgeBelowPassport", kTd3, Clutter::cardEdgeBelow},
                                           ZoneCase{"RuleAbovePassport", kTd3, Clutter::ruleAbove},
                                           ZoneCase{"TableBesideThePassportLines", kTd3, Clutter::tableBesideTheLines},
                                           ZoneCase{"TableBesideTheCardLines", kTd1, Clutter::tableBesideTheLines},
                                           ZoneCase{"PageCornerBesideThePassportLastLine", kTd3,
                                                    Clutter::pageCornerBesideTheLastLine},
                                           ZoneCase{"PageCornerBesideTheVisaLastLine", kMrvB,
                                                    Clutter::pageCornerBesideTheLastLine}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Print that is hard to read still shows where the zone is: each of its
// lines is found, and no others.
class LocatesTheZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(LocatesTheZone, WithEveryLine) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto& c = GetParam();
  const auto image = page(c.lines, c.clutter, c.ink);
  MrzZoneBudget locating;
  locating.locateOnly = true;
  const auto zone = findMrzZone(greyMat(matView(*image)), *MrzGlyphClassifier::create(MrzGlyphClassifier::findFont()), locating);
  ASSERT_TRUE(zone);
  ASSERT_EQ(zone->lines.size(), c.lines.size());
  for (const auto& line : zone->lines) EXPECT_GT(line.length, 0.9 * static_cast<double>(c.lines[0].size()) * kPitch);
}

INSTANTIATE_TEST_SUITE_P(HardPrint, LocatesTheZone,
                         ::testing::Values(ZoneCase{"BoldPassportLinesClose", kTd3, Clutter::none, Ink::boldAndClose},
                                           ZoneCase{"BoldCardLinesClose", kTd1, Clutter::none, Ink::boldAndClose},
                                           ZoneCase{"FadedRunInThePassportName", kTd3, Clutter::none, Ink::fadedRun},
                                           ZoneCase{"FadedRunInTheCardNumber", kTd1, Clutter::none, Ink::fadedRun},
                                           ZoneCase{"FadedEndOfThePassportNumberLine", kTd3, Clutter::none, Ink::fadedEnd},
                                           ZoneCase{"FadedEndOfTheCardNameLine", kTd1, Clutter::none, Ink::fadedEnd},
                                           ZoneCase{"FadedEndOfTheVisaNumberLine", kMrvB, Clutter::none, Ink::fadedEnd},
                                           ZoneCase{"FadedStartOfThePassportNumberLine", kTd3, Clutter::none, Ink::fadedStart}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A line that faint characters broke in two is found whole, as long as
// the line under it: two characters faded, or three as glare takes them out.
TEST(MrzZoneFinder, APieceOfALineIsJoinedToTheRest) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  for (const Ink ink : {Ink::fadedRun, Ink::fadedWideRun}) {
    SCOPED_TRACE(std::to_string(fadedRunLength(ink)) + " characters faded");
    const auto image = page(kTd3, Clutter::none, ink);
    const auto lines = findMrzLineCandidates(greyMat(matView(*image)));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0].length / lines[1].length, 1.0, 0.05);
    EXPECT_NEAR(lines[0].centre.x, lines[1].centre.x, 0.02 * image->width());
  }
}

// A reading is kept for the very line it was taken along: a line moved,
// resized or turned however little is read for itself.
TEST(MrzLineReadings, AReadingServesOnlyTheSameLine) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const cv::Mat grey = greyMat(matView(*page(kTd3, Clutter::none)));
  const auto classifier = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  const auto lines = findMrzLineCandidates(grey);
  ASSERT_FALSE(lines.empty());
  const MrzLineCandidate line = lines.front();
  MrzLineReadings readings(grey, *classifier);
  const auto first = readings.of(line);
  ASSERT_TRUE(first);
  EXPECT_EQ(readings.of(line)->cells, first->cells);
  const std::vector<std::pair<const char*, MrzLineCandidate>> moved = {
      {"right", {line.centre + cv::Point2f(1.5F, 0), line.length, line.height, line.angleDegrees}},
      {"down", {line.centre + cv::Point2f(0, 1.5F), line.length, line.height, line.angleDegrees}},
      {"longer", {line.centre, line.length + 12, line.height, line.angleDegrees}},
      {"taller", {line.centre, line.length, line.height + 3, line.angleDegrees}},
      {"turned", {line.centre, line.length, line.height, line.angleDegrees + 0.6F}}};
  for (const auto& [how, other] : moved) {
    const auto own = readMrzLine(grey, other, *classifier);
    ASSERT_TRUE(own) << how;
    ASSERT_NE(own->cells, first->cells) << how;
    const auto& taken = readings.of(other);
    ASSERT_TRUE(taken) << how;
    EXPECT_EQ(taken->cells, own->cells) << how;
  }
}

// A picture searched again after its zone was read along the lines found in
// it: the same zone, with no line read a second time.
TEST(MrzLineReadings, ASecondSearchReadsNoLineAgain) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto classifier = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  for (const auto& lines : {kTd3, kTd1}) {
    const cv::Mat grey = greyMat(matView(*page(lines, Clutter::none)));
    MrzZoneBudget locating;
    locating.locateOnly = true;
    const auto located = findMrzZone(grey, *classifier, locating);
    ASSERT_TRUE(located);
    MrzLineReadings readings(grey, *classifier);
    const auto read = readMrzZone(readings, located->lines);
    ASSERT_TRUE(read.text);
    const std::size_t taken = readings.size();
    EXPECT_EQ(taken, lines.size());
    const auto searched = findMrzZone(readings);
    ASSERT_TRUE(searched && searched->text);
    EXPECT_EQ(searched->text->lines, lines);
    EXPECT_EQ(readings.size(), taken);
    const auto fresh = findMrzZone(grey, *classifier);
    ASSERT_TRUE(fresh && fresh->text);
    EXPECT_EQ(searched->text->lines, fresh->text->lines);
  }
}

// When only a zone's text is wanted, a group's last line is not read once
// the lines before it keep the group from decoding: here a digit stands in
// the name. Any other search reads every line of the group.
TEST(MrzLineReadings, NoLineIsReadForAZoneAlreadyRuledOut) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto classifier = MrzGlyphClassifier::create(MrzGlyphClassifier::findFont());
  const std::vector<std::string> digitInName = {"P<UTOERIK7SON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<", kTd3[1]};
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    bool textOnly;
    bool decodes;
    std::size_t linesRead;
  };
  const std::vector<Case> cases = {{"zone, text only", kTd3, true, true, 2},
                                   {"digit in the name, text only", digitInName, true, false, 1},
                                   {"digit in the name", digitInName, false, false, 2}};
  for (const auto& c : cases) {
    const cv::Mat grey = greyMat(matView(*page(c.lines, Clutter::none)));
    MrzLineReadings readings(grey, *classifier);
    MrzZoneBudget budget;
    budget.textOnly = c.textOnly;
    const auto zone = findMrzZone(readings, budget);
    ASSERT_TRUE(zone) << c.name;
    ASSERT_EQ(zone->lines.size(), 2U) << c.name;
    EXPECT_EQ(zone->text.has_value(), c.decodes) << c.name;
    EXPECT_EQ(readings.size(), c.linesRead) << c.name;
    // Reading given lines stops as soon as those read rule the zone out.
    MrzLineReadings again(grey, *classifier);
    EXPECT_EQ(readMrzZone(again, zone->lines).text.has_value(), c.decodes) << c.name;
    EXPECT_EQ(again.size(), c.decodes ? 2U : 1U) << c.name;
  }
}

TEST(MrzLineReader, ReportsOnlyTheZoneLines) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto image = page(kTd3, Clutter::strayLineAbove);
  const auto boxes = reader().detectTextRectangles(*image);
  ASSERT_TRUE(boxes);
  ASSERT_EQ(boxes->size(), 2u);
  // Both lines, lower line first in the normalised (bottom-left) frame's order of reading: top first.
  EXPECT_GT((*boxes)[0].y, (*boxes)[1].y);
  for (const Rect& box : *boxes) EXPECT_GT(box.width, 0.85);
}

// As the MRZ screen reads it: the band cut to the lines the reader reported,
// then read again.
TEST(MrzLineReader, TheBandCutToItsOwnLinesReadsAgain) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  // A short name leaves a long run of fillers, which the band cuts close.
  const std::vector<std::string> shortName = {kTd1[0], kTd1[1], "NG<<WEI<<<<<<<<<<<<<<<<<<<<<<<"};
  for (const auto& lines : {shortName, kTd3, kMrvB}) {
    ImagePtr band;
    detectTextRegion(page(lines, Clutter::none), reader(), [&](ImagePtr b) { band = std::move(b); });
    ASSERT_NE(band, nullptr) << lines[0];
    EXPECT_EQ(read(band), lines);
  }
}

// The band the MRZ screen cuts from a cut-out, filtered as the screen
// filters it before reading.
ImagePtr screenBand(const ImagePtr& cutOut) {
  ImagePtr band;
  detectTextRegion(cutOut, reader(), [&](ImagePtr b) { band = std::move(b); });
  return band ? applyingFilter(applyingFilter(band, "CINoiseReduction"), "CIPhotoEffectMono") : nullptr;
}
ImagePtr screenBand(const devkit::MrzTestFrame& frame) { return screenBand(devkit::mrzCutOut(frame)); }

struct CameraFrameCase {
  const char* name;
  devkit::MrzFrameSet set;
  std::vector<std::pair<unsigned, int>> frames;  // seed, index
};

class ReadsCameraFrames : public ::testing::TestWithParam<CameraFrameCase> {};

// Generated camera frames read as the MRZ screen reads them: the cut-out,
// the band cut to the lines found, then the band.
TEST_P(ReadsCameraFrames, Exactly) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  for (const auto& [seed, index] : GetParam().frames) {
    const auto frame = devkit::mrzTestFrame(GetParam().set, index, seed);
    const auto band = screenBand(frame);
    ASSERT_NE(band, nullptr) << seed << " " << index;
    EXPECT_EQ(read(band), frame.truth) << seed << " " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    MrzLineReader, ReadsCameraFrames,
    ::testing::Values(
        // The page ends just under the zone, over a dark table: the edge's
        // shadow stands out from the paper more than the print does, and the
        // last line's glyphs must still be told from the paper whole, not as
        // their darkest strokes alone.
        CameraFrameCase{"ALineJustAboveThePageEdge", devkit::MrzFrameSet::degraded, {{162U, 14}, {162U, 19}}},
        // Full-page visas whose last fillers glare washes out: the lines are
        // found only as long as a smaller visa's, and the digits they carry
        // pass as one. The lines go on past the band, and that is what is read.
        CameraFrameCase{"AFullPageVisaWhoseLinesGlareShortens", devkit::MrzFrameSet::hostile, {{173U, 48}, {839U, 8}}},
        // A small card's zone whose lines span only about half the cut-out:
        // the band is still cut to them.
        CameraFrameCase{"AZoneSpanningHalfTheCutOut", devkit::MrzFrameSet::hostile, {{174U, 12}, {175U, 32}}},
        // Thin, faint print, soft in the frame: the bars and gaps that tell
        // its glyphs apart show only once the screen's filter sharpens them.
        CameraFrameCase{"SoftThinPrint", devkit::MrzFrameSet::degraded, {{161U, 15}, {162U, 18}}},
        // Soft or heavy print whose marks stand taller or shorter than the
        // glyphs they are: their height must not outweigh their shape.
        CameraFrameCase{"MarksOfMisleadingHeight", devkit::MrzFrameSet::degraded, {{164U, 25}, {166U, 4}}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The lines are carried on only in the picture the band was cut from: a
// band of the same size from another picture (here the band moved along by
// a few cells) is read for what it shows.
TEST(MrzLineReader, ReadsOnOnlyInThePictureTheBandWasCutFrom) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto band = screenBand(devkit::mrzTestFrame(devkit::MrzFrameSet::hostile, 48, 173));
  ASSERT_NE(band, nullptr);
  const cv::Mat pixels = matView(*band);
  cv::Mat moved;
  const cv::Matx23d shift(1, 0, -6, 0, 1, 0);
  cv::warpAffine(pixels, moved, cv::Mat(shift), pixels.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  const auto lines = read(imageFromMat(moved));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), 36u);
}

// A full-page visa whose lines glare shortens to a smaller visa's length,
// and whose lines carried on in the picture go on in print but do not
// decode: it is no smaller visa either, and nothing is read.
TEST(MrzLineReader, AFullPageVisaWhoseLinesGoOnIsNotReadAsASmallerOne) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto band = screenBand(devkit::mrzTestFrame(devkit::MrzFrameSet::hostile, 33, 220));
  ASSERT_NE(band, nullptr);
  EXPECT_TRUE(read(band).empty());
}

// The lines located for a band are only a shortcut: what is read comes from
// the pixels handed over, whether they are the band, another picture of its
// size or the band again once the lines have been used.
TEST(MrzLineReader, ALocatedBandIsReadFromThePixelsGiven) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto whole = page(kTd3, Clutter::none);
  ImagePtr band;
  detectTextRegion(whole, reader(), [&](ImagePtr b) { band = std::move(b); });
  ASSERT_NE(band, nullptr);
  cv::Mat blank(band->height(), band->width(), CV_8UC3, cv::Scalar(232, 240, 236));
  EXPECT_TRUE(read(imageFromMat(blank)).empty());

  detectTextRegion(whole, reader(), [&](ImagePtr b) { band = std::move(b); });
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(read(band), kTd3);
  EXPECT_EQ(read(band), kTd3);
}

// Where locating had to read the lines to tell the zone from a stray line,
// their text is kept for the band; it stands only for that band (filtered as
// the screen filters it), never for another picture of its size.
TEST(MrzLineReader, TextReadWhileLocatingStandsOnlyForItsOwnBand) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto bandOf = [](const std::vector<std::string>& lines) { return screenBand(page(lines, Clutter::strayLineAbove)); };
  const auto other = bandOf(kNoughtsAndOs);
  const auto own = bandOf(kTd3);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(own, nullptr);
  ASSERT_NEAR(other->width(), own->width(), 1);
  ASSERT_NEAR(other->height(), own->height(), 1);
  EXPECT_EQ(read(other), kNoughtsAndOs);

  (void)bandOf(kTd3);
  cv::Mat blank(own->height(), own->width(), CV_8UC1, cv::Scalar(236));
  EXPECT_TRUE(read(imageFromMat(blank)).empty());

  (void)bandOf(kTd3);
  EXPECT_EQ(read(own), kTd3);
}

struct EdgeCase {
  const char* name;
  double tiltDegrees;         // the page turned, its left end down
  double cutBelowBaselineMm;  // where the picture ends, from the last line's lowest baseline
  bool read;
  int darkRows = 0;  // at the picture's foot: the page's edge and the table beyond it
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class PictureEdge : public ::testing::TestWithParam<EdgeCase> {};

// A page pushed past the cut-out's lower edge: the last line's characters
// lose their feet, and what is left of them is not read. Tilted and cut
// through the feet at its left end, L8 reads as FM: a document number that
// passes its digit and the overall one. Cut level through the feet, ZE18
// reads as 7P1R, which passes both as well. A line just clear of a dark
// edge below it is read.
TEST_P(PictureEdge, CutsTheLastLine) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  const auto& c = GetParam();
  const auto drawn = page(kTd3, Clutter::none);
  const cv::Mat flat = matView(*drawn);
  const cv::Point2f centre(static_cast<float>(flat.cols) / 2, static_cast<float>(flat.rows) / 2);
  const cv::Mat turn = cv::getRotationMatrix2D(centre, c.tiltDegrees, 1.0);
  cv::Mat turned;
  cv::warpAffine(flat, turned, turn, flat.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  // The last line's baseline at its left end, where a left-down tilt puts it lowest.
  const double baseline = 16 * kPixelsPerMm + 4.4 * kPixelsPerMm, left = 6 * kPixelsPerMm;
  const double lowest = turn.at<double>(1, 0) * left + turn.at<double>(1, 1) * baseline + turn.at<double>(1, 2);
  const int rows = static_cast<int>(lowest + c.cutBelowBaselineMm * kPixelsPerMm);
  cv::Mat cut = turned(cv::Rect(0, 0, turned.cols, rows)).clone();
  cut.rowRange(rows - c.darkRows, rows).setTo(cv::Scalar(40, 30, 60));
  const auto lines = read(imageFromMat(cut));
  EXPECT_EQ(lines, c.read ? kTd3 : std::vector<std::string>{}) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cut, PictureEdge,
                         ::testing::Values(EdgeCase{"LevelJustBelowTheLine", 0, 0.3, true},
                                           EdgeCase{"LevelJustAboveADarkEdge", 0, 0.5, true, 2},
                                           EdgeCase{"LevelThroughTheFeet", 0, -0.3, false},
                                           EdgeCase{"LevelHigherThroughTheFeet", 0, -0.4, false},
                                           EdgeCase{"LevelThroughTheMiddle", 0, -1.2, false},
                                           EdgeCase{"TiltedJustBelowTheLine", 3.5, 0.3, true},
                                           EdgeCase{"TiltedThroughTheFeetAtOneEnd", 3.5, -0.6, false},
                                           EdgeCase{"SteeperThroughTheFeetAtOneEnd", 5, -0.8, false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MrzLineReader, APageWithoutAZoneReadsNothing) {
  if (!reader().ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  cv::Mat blank(300, 900, CV_8UC3, cv::Scalar(235, 235, 235));
  EXPECT_TRUE(read(imageFromMat(blank)).empty());
  EXPECT_TRUE(reader().detectTextRectangles(*imageFromMat(blank)).value().empty());
}

TEST(MrzLineReader, WithoutTheFontNothingIsReadAndTheFailureIsReported) {
  MrzLineReader missing("/nonexistent/OCRB.otf");
  EXPECT_FALSE(missing.ready());
  std::optional<TextRecognitionOutcome> outcome;
  auto handle =
      missing.recognizeText(page(kTd3, Clutter::none), {}, [&](TextRecognitionOutcome o) { outcome = std::move(o); });
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->error, "The OCR-B glyphs could not be drawn");
  EXPECT_FALSE(missing.detectTextRectangles(*page(kTd3, Clutter::none)));
}

}  // namespace
}  // namespace ardenlume::platform
