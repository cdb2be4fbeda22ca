#pragma once
// Turns the glyph scores of a zone's lines into its text: the format from the
// line count, length and document code; the characters each position usually
// holds as a mild preference; check digits to choose between close readings.

#include <optional>
#include <string>
#include <vector>

#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

enum class MrzFormat { td1, td2, td3, mrvA, mrvB };

[[nodiscard]] const char* mrzFormatName(MrzFormat format);

struct MrzDecoderSettings {
  // A character below this score is doubtful; no repair may choose one.
  float confidenceFloor = 0.45F;
  // A repair may only pick a glyph scoring at most this much below the one read.
  float repairWindow = 0.12F;
  // Taken off a glyph the position does not usually hold (a digit in a name,
  // anything but M, F, X or a filler for the sex); also the extra lead a digit
  // needs over a letter, or a letter over a digit, where either may stand.
  float unusualGlyphPenalty = 0.05F;
  // Taken off a letter where digits stand (dates, check digits): a letter
  // left there makes the zone unreadable, so a digit this close stands in.
  // Nothing checks a name, so a digit there yields only the smaller penalty
  // above: a larger one would hand a close call to the wrong letter.
  float letterInDigitsPenalty = 0.12F;
  // Outside the checked fields a character is doubtful when the next glyph
  // scores within this margin of it; so many are tolerated per line.
  float clearMargin = 0.035F;
  int doubtfulPerLine = 0;
  // A character scoring below this is weak. A checked field with more than
  // one weak character is refused even when its digit holds (several
  // misreads pass a digit one time in ten); characters that only the overall
  // digit or no digit covers must score above it.
  float weakBelow = 0.65F;
  // Once its digit has changed a character of a field where letters and
  // digits both stand, the field's other characters must score at least
  // this and lead their runners-up by at least `clearBesideRepair`.
  float strongBesideRepair = 0.7F;
  float clearBesideRepair = 0.04F;
  // Nor may the digit of a document number, or of another field of letters
  // and digits with a digit of its own, overturn a glyph read with more than
  // this lead over the one it would put in: a field whose digit holds only
  // then has most often been misread twice, the change making up for the
  // other misread.
  float numberRepairWithin = 0.06F;
  // A document number whose characters score below this on average is
  // refused: a line read that faintly has several misreads, and one digit
  // lets them through one time in ten.
  float numberMeanFloor = 0.75F;
};

struct MrzZoneText {
  MrzFormat format = MrzFormat::td3;
  std::vector<std::string> lines;
  // Per line: further readings, best first (the read line itself excluded).
  std::vector<std::vector<std::string>> alternatives;
  // Characters changed to satisfy check digits.
  int repairs = 0;
};

// What decoding made of each cell, whether or not the zone decoded: the
// glyph chosen, whether a check digit that held (or the state codes and the
// name's padding) vouches for it, and what its position holds (A letters or
// filler, N digits, C a check digit, S the sex, X anything).
struct MrzCellVerdicts {
  std::vector<std::string> text;
  std::vector<std::vector<bool>> confirmed;
  std::vector<std::string> kinds;
};

// The zone's text when the lines form a zone whose checked fields all hold,
// each with at most one close change; nothing when it is unreadable.
// `verdicts`, when given, receives what was settled on the way (empty when
// the lines form no zone).
[[nodiscard]] std::optional<MrzZoneText> decodeMrz(const std::vector<MrzLineScores>& lines,
                                                   const MrzDecoderSettings& settings = {},
                                                   MrzCellVerdicts* verdicts = nullptr);

// Whether the first lines of a zone of `lineCount` lines, as read, already
// keep it from decoding, whatever the lines still to read say. Cells whose
// best two glyphs score within `openWithin` of each other are open: they
// may yet be judged again once the whole zone is read, and up to
// `openAtMost` of them are not held against the zone.
[[nodiscard]] bool mrzZoneRuledOut(const std::vector<MrzLineScores>& firstLines, std::size_t lineCount,
                                   const MrzDecoderSettings& settings = {}, float openWithin = 0,
                                   int openAtMost = 0);

// Whether every check digit of a zone's lines holds (formats as above).
[[nodiscard]] bool mrzChecksHold(const std::vector<std::string>& lines);

}  // namespace ardenlume::platform
