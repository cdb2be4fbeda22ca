#include "platform/mrz_format_decoder.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "passport/mrz_key.hpp"
#include "platform/middle_value.hpp"
#include "platform/mrz_state_codes.hpp"

namespace ardenlume::platform {
namespace {

// What a position usually holds: A letters or filler, N digits, C a check
// digit, S the sex, X anything.
struct Layout {
  MrzFormat format;
  std::size_t length;
  std::vector<std::string> kinds;
};

std::string repeat(char kind, std::size_t n) { return std::string(n, kind); }

const Layout& layoutOf(MrzFormat format) {
  static const std::string td3Upper = repeat('A', 44);
  static const std::string td2Upper = repeat('A', 36);
  static const std::vector<Layout> layouts = {
      {MrzFormat::td1, 30, {repeat('A', 5) + repeat('X', 9) + "C" + repeat('X', 15),
                            repeat('N', 6) + "CS" + repeat('N', 6) + "C" + repeat('A', 3) + repeat('X', 11) + "C",
                            repeat('A', 30)}},
      {MrzFormat::td2, 36, {td2Upper, repeat('X', 9) + "C" + repeat('A', 3) + repeat('N', 6) + "CS" + repeat('N', 6) +
                                          "C" + repeat('X', 7) + "C"}},
      {MrzFormat::td3, 44, {td3Upper, repeat('X', 9) + "C" + repeat('A', 3) + repeat('N', 6) + "CS" + repeat('N', 6) +
                                          "C" + repeat('X', 14) + "CC"}},
      {MrzFormat::mrvA, 44, {td3Upper, repeat('X', 9) + "C" + repeat('A', 3) + repeat('N', 6) + "CS" + repeat('N', 6) +
                                           "C" + repeat('X', 16)}},
      {MrzFormat::mrvB, 36, {td2Upper, repeat('X', 9) + "C" + repeat('A', 3) + repeat('N', 6) + "CS" + repeat('N', 6) +
                                           "C" + repeat('X', 8)}},
  };
  for (const auto& layout : layouts) {
    if (layout.format == format) return layout;
  }
  return layouts.front();
}

struct Span {
  std::size_t line, start, length;
};

// A checked field: the spans its digit covers and where the digit is.
struct CheckedField {
  std::vector<Span> spans;
  Span digit;
  bool composite = false;
  // The document number: the overall digit weighs it and its digit as the
  // number's own digit does, so nothing else vouches for it.
  bool number = false;
};

std::vector<CheckedField> checkedFields(MrzFormat format) {
  const std::vector<CheckedField> visa = {
      {{{1, 0, 9}}, {1, 9, 1}, false, true}, {{{1, 13, 6}}, {1, 19, 1}}, {{{1, 21, 6}}, {1, 27, 1}}};
  switch (format) {
    case MrzFormat::td1:
      return {{{{0, 5, 9}}, {0, 14, 1}, false, true},
              {{{1, 0, 6}}, {1, 6, 1}},
              {{{1, 8, 6}}, {1, 14, 1}},
              {{{0, 5, 25}, {1, 0, 7}, {1, 8, 7}, {1, 18, 11}}, {1, 29, 1}, true}};
    case MrzFormat::td2: {
      auto fields = visa;
      fields.push_back({{{1, 0, 10}, {1, 13, 7}, {1, 21, 14}}, {1, 35, 1}, true});
      return fields;
    }
    case MrzFormat::td3: {
      auto fields = visa;
      fields.push_back({{{1, 28, 14}}, {1, 42, 1}});
      fields.push_back({{{1, 0, 10}, {1, 13, 7}, {1, 21, 22}}, {1, 43, 1}, true});
      return fields;
    }
    case MrzFormat::mrvA:
    case MrzFormat::mrvB: return visa;
  }
  return {};
}

// How many of a field's spans and its digit lie on the first `lines` lines,
// and how many there are.
std::pair<std::size_t, std::size_t> partsWithin(const CheckedField& field, std::size_t lines) {
  std::size_t within = field.digit.line < lines ? 1 : 0;
  for (const Span& s : field.spans) within += s.line < lines ? 1 : 0;
  return {within, field.spans.size() + 1};
}

// The issuing state's and the nationality's codes.
std::vector<Span> stateFields(MrzFormat format) {
  if (format == MrzFormat::td1) return {{0, 2, 3}, {1, 15, 3}};
  return {{0, 2, 3}, {1, 10, 3}};
}

// Surname and given names, padded with fillers to the field's end.
Span nameField(MrzFormat format) {
  switch (format) {
    case MrzFormat::td1: return {2, 0, 30};
    case MrzFormat::td2:
    case MrzFormat::mrvB: return {0, 5, 31};
    case MrzFormat::td3:
    case MrzFormat::mrvA: return {0, 5, 39};
  }
  return {0, 5, 39};
}

std::string fieldText(const std::vector<std::string>& lines, const CheckedField& field) {
  std::string text;
  for (const Span& s : field.spans) text += lines[s.line].substr(s.start, s.length);
  return text;
}

bool holds(const std::vector<std::string>& lines, const CheckedField& field, MrzFormat format) {
  const char digit = lines[field.digit.line][field.digit.start];
  const std::string text = fieldText(lines, field);
  // An empty optional field may carry a filler instead of its digit.
  if (digit == '<') {
    if (text.find_first_not_of('<') == std::string::npos) return true;
    // A document number longer than nine characters: the filler stands for
    // the digit, and the number goes on in the optional data up to its own
    // check digit.
    if (!field.number || (format != MrzFormat::td1 && format != MrzFormat::td2)) return false;
    const std::string& line = lines[field.digit.line];
    const std::size_t from = field.digit.start + 1;
    const std::size_t end = line.find('<', from);
    const std::size_t limit = format == MrzFormat::td1 ? 30 : 35;
    if (end == std::string::npos || end > limit || end < from + 2) return false;
    const std::string more = line.substr(from, end - from - 1);
    const char last = line[end - 1];
    return last >= '0' && last <= '9' && mrzCheckDigit(text + more) == last - '0';
  }
  return digit >= '0' && digit <= '9' && mrzCheckDigit(text) == digit - '0';
}

bool usual(char kind, char glyph) {
  const bool digit = glyph >= '0' && glyph <= '9';
  switch (kind) {
    case 'A': return !digit;
    case 'N': return digit;
    case 'C': return digit || glyph == '<';
    case 'S': return glyph == 'M' || glyph == 'F' || glyph == 'X' || glyph == '<';
    default: return true;
  }
}

// Scores with the position's preference applied.
struct Cell {
  MrzCellScores raw{};
  MrzCellScores adjusted{};
  int chosen = 0;
  [[nodiscard]] float best() const { return adjusted[static_cast<std::size_t>(chosen)]; }
};

std::string allowedCodes(MrzFormat format) {
  switch (format) {
    case MrzFormat::td3: return "P";
    case MrzFormat::mrvA:
    case MrzFormat::mrvB: return "V";
    case MrzFormat::td1:
    case MrzFormat::td2: return "IAC";
  }
  return "";
}

std::optional<MrzFormat> formatFor(const std::vector<MrzLineScores>& lines) {
  if (lines.size() == 3 && lines[0].size() == 30 && lines[1].size() == 30 && lines[2].size() == 30) {
    return MrzFormat::td1;
  }
  if (lines.size() != 2 || lines[0].size() != lines[1].size()) return std::nullopt;
  if (lines[0].size() != 36 && lines[0].size() != 44) return std::nullopt;
  // Visas are told apart by their document code, which no other format starts with.
  const auto& first = lines[0][0];
  const float visa = first[static_cast<std::size_t>(mrzGlyphIndex('V'))];
  float other = first[static_cast<std::size_t>(mrzGlyphIndex(lines[0].size() == 44 ? 'P' : 'I'))];
  if (lines[0].size() == 36) {
    other = std::max({other, first[static_cast<std::size_t>(mrzGlyphIndex('A'))],
                      first[static_cast<std::size_t>(mrzGlyphIndex('C'))]});
  }
  if (visa > other) return lines[0].size() == 44 ? MrzFormat::mrvA : MrzFormat::mrvB;
  return lines[0].size() == 44 ? MrzFormat::td3 : MrzFormat::td2;
}

class Decoder {
 public:
  // Cells whose best two glyphs score within `openWithin` of each other are
  // open: a later look may still change them, so a check that would refuse
  // one lets it pass instead and counts it (`excused`).
  Decoder(const std::vector<MrzLineScores>& scores, MrzFormat format, const MrzDecoderSettings& settings,
          float openWithin = 0)
      : format_(format), settings_(settings), fields_(checkedFields(format)) {
    const Layout& layout = layoutOf(format);
    for (std::size_t l = 0; l < scores.size(); ++l) {
      std::vector<Cell> line;
      std::string text;
      for (std::size_t i = 0; i < scores[l].size(); ++i) {
        Cell cell;
        cell.raw = scores[l][i];
        for (int g = 0; g < kMrzGlyphCount; ++g) {
          const auto k = static_cast<std::size_t>(g);
          const char kind = layout.kinds[l][i];
          const bool digits = kind == 'N' || kind == 'C';
          cell.adjusted[k] = cell.raw[k] - (usual(kind, kMrzGlyphs[g]) ? 0.0F
                                            : digits                 ? settings.letterInDigitsPenalty
                                                                     : settings.unusualGlyphPenalty);
        }
        cell.chosen = static_cast<int>(std::max_element(cell.adjusted.begin(), cell.adjusted.end()) - cell.adjusted.begin());
        text += kMrzGlyphs[cell.chosen];
        line.push_back(cell);
      }
      cells_.push_back(std::move(line));
      text_.push_back(std::move(text));
    }
    // The document code's first letter must be one the format allows; a
    // close call is settled in its favour.
    const Cell& code = cells_[0][0];
    for (char allowed : allowedCodes(format)) {
      const int g = mrzGlyphIndex(allowed);
      if (code.raw[static_cast<std::size_t>(g)] >= settings.confidenceFloor &&
          code.best() - code.adjusted[static_cast<std::size_t>(g)] <= settings.repairWindow) {
        if (g != code.chosen) setGlyph(0, 0, g);
        codeReadable_ = true;
        break;
      }
    }
    covered_.assign(cells_.size(), std::vector<bool>(layout.length, false));
    open_.assign(cells_.size(), std::vector<bool>(layout.length, false));
    excused_ = open_;
    openWithin_ = openWithin;
    if (openWithin > 0) markOpen();
    // The code confirms itself when no other allowed code is close.
    if (codeReadable_) covered_[0][0] = !closeCall(0, 0, [&](int g) { return isAllowedCode(g); });
  }

  // Whether the document code, which tells the format, may still change.
  [[nodiscard]] bool codeOpen() const { return open_[0][0]; }
  // How many open cells the checks let pass that they would otherwise refuse.
  [[nodiscard]] int excused() const {
    int n = 0;
    for (const auto& line : excused_) n += static_cast<int>(std::count(line.begin(), line.end(), true));
    return n;
  }

  std::optional<MrzZoneText> run(MrzCellVerdicts* verdicts) {
    const bool passed = checksPass();
    if (verdicts) {
      verdicts->text = text_;
      verdicts->confirmed = covered_;
      verdicts->kinds = layoutOf(format_).kinds;  // a decoded zone has all its lines
    }
    if (!passed) return std::nullopt;
    MrzZoneText out;
    out.format = format_;
    out.lines = text_;
    out.repairs = repairs_;
    out.alternatives = alternatives();
    return out;
  }

  // Whether the zone passes every check its lines allow. Given only a
  // zone's first lines, the checks on those lines, which is all there is to
  // know when each checked field lies wholly on them or wholly after them.
  bool checksPass() {
    if (!codeReadable_) return false;
    const auto atHand = [&](const CheckedField& field) {
      const auto [within, parts] = partsWithin(field, cells_.size());
      return within == parts;
    };
    // Individual fields first, then the composite over what they left.
    for (bool composite : {false, true}) {
      for (const CheckedField& field : fields_) {
        if (field.composite != composite || !atHand(field)) continue;
        const int repaired = repairs_;
        if (!holds(text_, field, format_) && !repair(field)) return false;
        if (!composite && weakCells(field) > 1) return false;
        if (repairs_ > repaired && !composite && mixed(field) && !clearBesideRepair(field)) return false;
        if (field.number && !numberTrusted(field)) return false;
        if (composite && !clearUnderOverallDigit(field)) return false;
        markCovered(field);
      }
    }
    for (const Span& state : stateFields(format_)) {
      if (state.line < cells_.size()) settleStateCode(state);
    }
    for (const CheckedField& field : fields_) {
      if (atHand(field) && (heldByAnother(field) || noughtsAndOsUnseen(field))) return false;
    }
    if (nameField(format_).line < cells_.size() && (!padName() || !nameStartsSoundly())) return false;
    if (!stateCodesStartSoundly()) return false;
    return ofItsKind() && confidentOutsideChecks();
  }

 private:
  bool isAllowedCode(int glyph) const { return allowedCodes(format_).find(kMrzGlyphs[glyph]) != std::string::npos; }

  // Whether a glyph for which `rival` holds scores within the clear margin
  // of the one read.
  template <typename Rival>
  bool closeCall(std::size_t line, std::size_t index, Rival rival) const {
    const Cell& cell = cells_[line][index];
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      if (g != cell.chosen && rival(g) && cell.best() - cell.adjusted[static_cast<std::size_t>(g)] < settings_.clearMargin) {
        return true;
      }
    }
    return false;
  }

  void setGlyph(std::size_t line, std::size_t index, int glyph) {
    cells_[line][index].chosen = glyph;
    text_[line][index] = kMrzGlyphs[glyph];
  }

  std::vector<std::pair<std::size_t, std::size_t>> positions(const CheckedField& field) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const Span& s : field.spans) {
      for (std::size_t i = s.start; i < s.start + s.length; ++i) out.emplace_back(s.line, i);
    }
    out.emplace_back(field.digit.line, field.digit.start);
    return out;
  }

  void markCovered(const CheckedField& field) {
    for (const auto& [l, i] : positions(field)) covered_[l][i] = true;
  }

  // A glyph other than the one read at a position, and what it costs.
  struct Change {
    std::size_t line, index;
    int glyph;
    float loss;
  };

  // The glyphs at a position above the floor that score at most `window`
  // below the one read.
  void addAlternatives(std::size_t line, std::size_t index, float window, std::vector<Change>& out) const {
    const Cell& cell = cells_[line][index];
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      const auto k = static_cast<std::size_t>(g);
      const float loss = cell.best() - cell.adjusted[k];
      if (g != cell.chosen && cell.raw[k] >= settings_.confidenceFloor && loss <= window) out.push_back({line, index, g, loss});
    }
  }

  // Whether the field holds with the changes made.
  bool holdsWith(const CheckedField& field, std::initializer_list<const Change*> changes) {
    return holdsWith(field, std::vector<const Change*>(changes));
  }
  bool holdsWith(const CheckedField& field, const std::vector<const Change*>& changes) {
    std::vector<char> previous;
    for (const Change* c : changes) {
      previous.push_back(text_[c->line][c->index]);
      text_[c->line][c->index] = kMrzGlyphs[c->glyph];
    }
    const bool held = holds(text_, field, format_);
    auto restore = previous.begin();
    for (const Change* c : changes) text_[c->line][c->index] = *restore++;
    return held;
  }

  // Whether another reading of the field, one or two changes away and
  // within the clear margin in all (a Q's wider one over a G included, and a
  // letter's over a digit where either may stand, which a pair holding such
  // a change gets too), holds as well: its digit cannot tell the two apart.
  // A digit weighs glyphs whose values differ by ten alike (G and Q, S and 8,
  // '<' and K), and two changes may make up for each other (0 and O at
  // weights 7 and 3; an O read as 0 and an N as H at the same weight).
  bool heldByAnother(const CheckedField& field) {
    std::vector<Change> options;
    for (const Span& s : field.spans) {
      for (std::size_t i = s.start; i < s.start + s.length; ++i) {
        addAlternatives(s.line, i, 2 * settings_.clearMargin + settings_.unusualGlyphPenalty, options);
      }
    }
    std::erase_if(options, [&](const Change& c) { return c.loss > clearLeadOver(c.line, c.index, c.glyph); });
    for (std::size_t a = 0; a < options.size(); ++a) {
      if (holdsWith(field, {&options[a]})) return true;
      for (std::size_t b = a + 1; b < options.size(); ++b) {
        const bool sameCell = options[a].line == options[b].line && options[a].index == options[b].index;
        const float pairWithin =
            settings_.clearMargin + std::max(eitherKindMargin(options[a].line, options[a].index, options[a].glyph),
                                             eitherKindMargin(options[b].line, options[b].index, options[b].glyph));
        if (!sameCell && options[a].loss + options[b].loss < pairWithin &&
            holdsWith(field, {&options[a], &options[b]})) {
          return true;
        }
      }
    }
    return false;
  }

  // Whether noughts read for Os, or Os for noughts, could hide in the field
  // in any number. Swapping one for the other moves the digit's sum by four
  // times the position's weight, so any set whose weights add up to a
  // multiple of five (7 and 3; 1, 1 and 3; ...) leaves the digit as it is.
  // Where either may stand, each read with its twin within the margin that
  // tells digits from letters elsewhere is in doubt; when a set of them
  // swapped together holds, the digit cannot tell which reading is right.
  bool noughtsAndOsUnseen(const CheckedField& field) {
    std::vector<Change> doubtful;
    for (const auto& [l, i] : positions(field)) {
      const char read = text_[l][i];
      if (layoutOf(format_).kinds[l][i] != 'X' || (read != 'O' && read != '0')) continue;
      const int twin = mrzGlyphIndex(read == 'O' ? '0' : 'O');
      const Cell& cell = cells_[l][i];
      const float loss = cell.best() - cell.adjusted[static_cast<std::size_t>(twin)];
      if (loss < clearLeadOver(l, i, twin)) doubtful.push_back({l, i, twin, loss});
    }
    // So many in doubt is no reading to trust.
    if (doubtful.size() > kMostSwapsWeighed) return true;
    for (unsigned set = 1; set < (1U << doubtful.size()); ++set) {
      std::vector<const Change*> swaps;
      for (std::size_t k = 0; k < doubtful.size(); ++k) {
        if (set & (1U << k)) swaps.push_back(&doubtful[k]);
      }
      if (holdsWith(field, swaps)) return true;
    }
    return false;
  }
  static constexpr std::size_t kMostSwapsWeighed = 10;

  // One change, to a close glyph above the floor, that makes the field hold;
  // refused when two changes would serve about equally well. The change in
  // a document number, or in another field of its own digit where letters
  // and digits both stand, must also be a narrow one.
  bool repair(const CheckedField& field) {
    std::vector<Change> options;
    for (const auto& [l, i] : positions(field)) {
      if (!covered_[l][i]) addAlternatives(l, i, settings_.repairWindow, options);  // else confirmed by its own field
    }
    std::erase_if(options, [&](const Change& c) { return !holdsWith(field, {&c}); });
    const bool narrow = field.number || (!field.composite && mixed(field));
    return applyClearest(options, narrow ? settings_.numberRepairWithin : settings_.repairWindow);
  }

  // The change that costs least, when it costs at most `mostLoss` and no
  // other comes close.
  bool applyClearest(std::vector<Change>& changes, float mostLoss = std::numeric_limits<float>::infinity()) {
    if (changes.empty()) return false;
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.loss < b.loss; });
    if (changes[0].loss > mostLoss) return false;
    if (changes.size() > 1 && changes[1].loss - changes[0].loss < settings_.clearMargin) return false;
    if (changes[0].glyph != cells_[changes[0].line][changes[0].index].chosen) {
      setGlyph(changes[0].line, changes[0].index, changes[0].glyph);
      ++repairs_;
    }
    return true;
  }

  // The character sets weigh in while reading; a reading that still breaks
  // them (a letter in a date, a digit in a name) is refused, for a check
  // digit cannot tell E from 4 or O from 4 in the weights it sums.
  bool ofItsKind() const {
    const Layout& layout = layoutOf(format_);
    for (std::size_t l = 0; l < text_.size(); ++l) {
      for (std::size_t i = 0; i < text_[l].size(); ++i) {
        const char kind = layout.kinds[l][i], c = text_[l][i];
        // A date may leave unknown parts blank.
        if (!(kind == 'N' && c == '<') && !usual(kind, c) && !excuse(l, i)) return false;
      }
    }
    return true;
  }

  // A state's code is one of few: where the code read and the readings one
  // close change away hold a single known code, that code stands, as a
  // check digit would have it. Otherwise its letters must be clear.
  void settleStateCode(const Span& state) {
    const auto known = [&](const Change& c) {
      std::string code = text_[c.line].substr(state.start, state.length);
      code[c.index - state.start] = kMrzGlyphs[c.glyph];
      return isMrzStateCode(code);
    };
    // The code as read, as a change that costs nothing.
    std::vector<Change> options = {{state.line, state.start, cells_[state.line][state.start].chosen, 0.0F}};
    for (std::size_t i = state.start; i < state.start + state.length; ++i) {
      addAlternatives(state.line, i, settings_.repairWindow, options);
    }
    std::erase_if(options, [&](const Change& c) { return !known(c); });
    if (!applyClearest(options)) return;
    for (std::size_t i = state.start; i < state.start + state.length; ++i) covered_[state.line][i] = true;
  }

  // Name parts are parted by one filler and the surname by two: three in a
  // row end the name, and the rest of the field is padding. A cell read
  // there is the filler when that scores above the floor and is the glyph
  // read or a close second; otherwise the zone is not trusted, for no check
  // digit covers the name.
  bool padName() {
    const Span name = nameField(format_);
    const std::size_t end = name.start + name.length;
    const std::size_t padding = text_[name.line].find("<<<", name.start);
    if (padding == std::string::npos || padding >= end) return true;
    // Where the padding starts may yet change when an open cell before it
    // may be a filler or not.
    for (std::size_t i = name.start; i < padding + 3; ++i) {
      const Cell& cell = cells_[name.line][i];
      const float best = *std::max_element(cell.raw.begin(), cell.raw.end());
      if (open_[name.line][i] && best - cell.raw[static_cast<std::size_t>(kMrzFiller)] < openWithin_) return true;
    }
    for (std::size_t i = padding + 3; i < end; ++i) {
      if (!fillerClose(name.line, i)) {
        if (excuse(name.line, i)) continue;
        return false;
      }
      setGlyph(name.line, i, kMrzFiller);
      covered_[name.line][i] = true;
    }
    return true;
  }

  // A name opens with the surname, or with the two fillers that stand for
  // one left empty: a lone filler before the first letter is that letter
  // misread.
  bool nameStartsSoundly() const {
    const Span name = nameField(format_);
    const std::string& text = text_[name.line];
    return text[name.start] != '<' || text[name.start + 1] == '<';
  }

  // A state's code may end in fillers (D<<) but never opens with one: a
  // filler before its letters is a line read a cell out, the document
  // code's filler taken into the state's code.
  bool stateCodesStartSoundly() const {
    for (const Span& state : stateFields(format_)) {
      if (state.line >= text_.size()) continue;
      const std::string_view code = std::string_view(text_[state.line]).substr(state.start, state.length);
      if (code.front() == '<' && code.find_first_not_of('<') != std::string_view::npos) return false;
    }
    return true;
  }

  // Whether the filler scores above the floor and within the repair window
  // of the glyph read.
  bool fillerClose(std::size_t line, std::size_t index) const {
    const Cell& cell = cells_[line][index];
    constexpr auto filler = static_cast<std::size_t>(kMrzFiller);
    return cell.raw[filler] >= settings_.confidenceFloor && cell.best() - cell.adjusted[filler] <= settings_.repairWindow;
  }

  // Marks the cells whose best two glyphs score within `openWithin_`.
  void markOpen() {
    for (std::size_t l = 0; l < cells_.size(); ++l) {
      for (std::size_t i = 0; i < cells_[l].size(); ++i) {
        std::array<float, kMrzGlyphCount> raw = cells_[l][i].raw;
        std::partial_sort(raw.begin(), raw.begin() + 2, raw.end(), std::greater<>());
        open_[l][i] = raw[0] - raw[1] < openWithin_;
      }
    }
    // A state's code is settled as a whole.
    for (const Span& state : stateFields(format_)) {
      if (state.line >= cells_.size()) continue;
      const auto begin = open_[state.line].begin() + static_cast<std::ptrdiff_t>(state.start);
      const auto end = begin + static_cast<std::ptrdiff_t>(state.length);
      if (std::find(begin, end, true) != end) std::fill(begin, end, true);
    }
  }

  // Whether an open cell is let pass where a check would refuse it (and
  // counted as such).
  bool excuse(std::size_t line, std::size_t index) const {
    if (!open_[line][index]) return false;
    excused_[line][index] = true;
    return true;
  }

  bool weak(std::size_t line, std::size_t index) const {
    const Cell& cell = cells_[line][index];
    return cell.raw[static_cast<std::size_t>(cell.chosen)] < settings_.weakBelow;
  }

  int weakCells(const CheckedField& field) const {
    int count = 0;
    for (const auto& [l, i] : positions(field)) count += weak(l, i) ? 1 : 0;
    return count;
  }

  // A letter between fillers whose filler is a near second: the filler read
  // as a mark, the commonest misread in padding.
  bool markInFillers(std::size_t line, std::size_t index) const {
    if (cells_[line][index].chosen == kMrzFiller || !fillerClose(line, index)) return false;
    const std::string& text = text_[line];
    return (index > 0 && text[index - 1] == '<') || (index + 1 < text.size() && text[index + 1] == '<');
  }

  // Where digits and letters both stand, one or two characters between
  // fillers (or after them at the line's end) that read more faintly than
  // the fillers about them are most often fillers themselves, with a speck
  // on them or half a cell of the page beyond: K and W are a filler and a
  // stroke. Nothing but the overall digit, if that, checks them, so they
  // must read about as firmly as those fillers.
  bool faintAmongFillers(std::size_t line, std::size_t index) const {
    constexpr std::size_t kShortRun = 2, kFillersLookedAt = 3;
    const std::string& text = text_[line];
    if (text[index] == '<' || layoutOf(format_).kinds[line][index] != 'X') return false;
    std::size_t first = index, last = index;
    while (first > 0 && text[first - 1] != '<') --first;
    while (last + 1 < text.size() && text[last + 1] != '<') ++last;
    if (first == 0 || last - first + 1 > kShortRun) return false;
    std::vector<float> fillers;
    const auto add = [&](std::size_t i) { fillers.push_back(cells_[line][i].raw[static_cast<std::size_t>(kMrzFiller)]); };
    for (std::size_t i = first, k = 0; i-- > 0 && text[i] == '<' && k < kFillersLookedAt; ++k) add(i);
    for (std::size_t i = last + 1, k = 0; i < text.size() && text[i] == '<' && k < kFillersLookedAt; ++i, ++k) add(i);
    const Cell& cell = cells_[line][index];
    return cell.raw[static_cast<std::size_t>(cell.chosen)] < middleOf(fillers) - 2 * settings_.clearMargin;
  }

  // Whether letters and digits both stand somewhere in the field.
  bool mixed(const CheckedField& field) const {
    const auto& kinds = layoutOf(format_).kinds;
    const auto cells = positions(field);
    return std::any_of(cells.begin(), cells.end(), [&](const auto& at) { return kinds[at.first][at.second] == 'X'; });
  }

  // Once its digit has had to repair a field where letters and digits both
  // stand, the digit has used up what it can tell: the field's other
  // characters must be strong and clear, for nothing would catch a second
  // misread there. A nought must also lead an O by the margin the character
  // set gives elsewhere: a misread O and a changed 4 make up for each other.
  bool clearBesideRepair(const CheckedField& field) const {
    for (const auto& [l, i] : positions(field)) {
      if (changed(l, i)) continue;
      const Cell& cell = cells_[l][i];
      const auto [runner, glyph] = runnerUp(l, i);
      if (cell.raw[static_cast<std::size_t>(cell.chosen)] < settings_.strongBesideRepair ||
          cell.best() - runner < settings_.clearBesideRepair + eitherKindMargin(l, i, glyph)) {
        return false;
      }
    }
    return true;
  }

  // Only its own digit checks the document number: read faintly throughout,
  // it is refused.
  bool numberTrusted(const CheckedField& field) const {
    float sum = 0;
    const auto cells = positions(field);
    for (const auto& [l, i] : cells) sum += cells_[l][i].raw[static_cast<std::size_t>(cells_[l][i].chosen)];
    return sum >= settings_.numberMeanFloor * static_cast<float>(cells.size());
  }

  // Whether a glyph other than the top-scoring one was chosen there.
  bool changed(std::size_t l, std::size_t i) const {
    const Cell& cell = cells_[l][i];
    return cell.best() < *std::max_element(cell.adjusted.begin(), cell.adjusted.end());
  }

  // The overall digit sums many characters, so several misreads pass it one
  // time in ten: those it alone confirms must be strong and clear.
  bool clearUnderOverallDigit(const CheckedField& field) const {
    for (const auto& [l, i] : positions(field)) {
      if (covered_[l][i] || (l == field.digit.line && i == field.digit.start)) continue;
      if (weak(l, i) || closeToARival(l, i) || markInFillers(l, i) || faintAmongFillers(l, i)) return false;
    }
    return true;
  }

  // Whether a glyph scores within the lead the one read needs over it. Each
  // rival is weighed with its own margin: a nought behind an O's runner-up,
  // a Q, may still be nearer than an O must be clear of a nought.
  bool closeToARival(std::size_t l, std::size_t i) const {
    const Cell& cell = cells_[l][i];
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      if (g != cell.chosen && cell.best() - cell.adjusted[static_cast<std::size_t>(g)] < clearLeadOver(l, i, g)) {
        return true;
      }
    }
    return false;
  }

  // How far the glyph read must lead `rival` to be clear of it, all told.
  float clearLeadOver(std::size_t l, std::size_t i, int rival) const {
    return clearMarginOver(l, i, rival) + eitherKindMargin(l, i, rival);
  }

  // Where digits and letters both belong, nothing but the shape tells a
  // nought from an O: a digit read against a letter (or the reverse) needs
  // the margin the character set gives elsewhere. A few such pairs are drawn
  // far enough apart that blur and print seldom lead the wrong one by more
  // than the plain margin (1 and T, 2 and Z, 4 and A): half of it serves.
  float eitherKindMargin(std::size_t l, std::size_t i, int rival) const {
    const int read = cells_[l][i].chosen;
    if (layoutOf(format_).kinds[l][i] != 'X' || (read < 10) == (rival < 10)) return 0.0F;
    return settings_.unusualGlyphPenalty * (drawnApart(read, rival) ? 0.5F : 1.0F);
  }

  static bool drawnApart(int a, int b) {
    static constexpr std::array<std::pair<char, char>, 3> kPairs = {{{'1', 'T'}, {'2', 'Z'}, {'4', 'A'}}};
    const char x = kMrzGlyphs[std::min(a, b)], y = kMrzGlyphs[std::max(a, b)];
    return std::find(kPairs.begin(), kPairs.end(), std::pair{x, y}) != kPairs.end();
  }

  // A filler's cell takes in the edges of the glyphs beside it, which lift
  // a letter's score close to the filler's. A filler read ahead of a letter
  // by a hair is the filler printed on zones seen, nearly always: in a field
  // of letters, this share of the margin clears it (a tie stays doubtful).
  static constexpr float kFillerOverLetterShare = 0.1F;

  // How far the glyph read must lead `rival` to be clear of it: the plain
  // margin, or a multiple of it where one glyph is what wear, blur or
  // sharpening leaves of the other.
  float clearMarginOver(std::size_t l, std::size_t i, int rival) const {
    const bool letter = rival >= 10 && rival < kMrzFiller;  // 'A'-'Z'
    if (cells_[l][i].chosen == kMrzFiller && letter && layoutOf(format_).kinds[l][i] == 'A') {
      return kFillerOverLetterShare * settings_.clearMargin;
    }
    struct Wider {
      char read, rival;
      float times;
    };
    static constexpr std::array<Wider, 4> kWider = {{
        // A U whose right stroke faded is an L that leads it about twice the
        // margin, where a printed L leads a U by four times it and more.
        {'L', 'U', 3.0F},
        // Faded print loses an E's bars: a C.
        {'C', 'E', 2.0F},
        // Soft print, once sharpened, may make an H read as an N that clears
        // it only just past the margin; an N read right seldom comes that close.
        {'N', 'H', 1.15F},
        // A B whose middle bar glare or soft print took reads as a D just
        // past the margin, where a D read right leads a B by 1.7 times it or more.
        {'D', 'B', 1.5F},
    }};
    const char read = kMrzGlyphs[cells_[l][i].chosen], other = kMrzGlyphs[rival];
    const auto wider = std::find_if(kWider.begin(), kWider.end(),
                                    [&](const Wider& w) { return w.read == read && w.rival == other; });
    if (wider != kWider.end()) return wider->times * settings_.clearMargin;
    // A marred glyph (a Q for a G, a D for an O) needs twice the margin over
    // the plainer one.
    return settings_.clearMargin * (mrzMarredGlyph(read, other) ? 2.0F : 1.0F);
  }

  // The best adjusted score of a glyph other than the one read, and that glyph.
  std::pair<float, int> runnerUp(std::size_t l, std::size_t i) const {
    const Cell& cell = cells_[l][i];
    std::pair<float, int> out{-2.0F, 0};
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      if (g != cell.chosen && cell.adjusted[static_cast<std::size_t>(g)] > out.first) {
        out = {cell.adjusted[static_cast<std::size_t>(g)], g};
      }
    }
    return out;
  }

  // Characters no check digit confirms must be read with confidence: well
  // above the floor and clear of the next glyph, for a misread there would
  // pass unnoticed.
  bool confidentOutsideChecks() const {
    for (std::size_t l = 0; l < cells_.size(); ++l) {
      int doubtful = 0;
      for (std::size_t i = 0; i < cells_[l].size(); ++i) {
        if (covered_[l][i]) continue;
        if ((weak(l, i) && !excuse(l, i)) || faintAmongFillers(l, i)) return false;
        if (closeToARival(l, i) && !excuse(l, i) && ++doubtful > settings_.doubtfulPerLine) return false;
      }
    }
    return true;
  }

  // Single changes outside the checked fields, the closest first.
  std::vector<std::vector<std::string>> alternatives() const {
    std::vector<std::vector<std::string>> out;
    for (std::size_t l = 0; l < cells_.size(); ++l) {
      std::vector<std::pair<float, std::string>> options;
      for (std::size_t i = 0; i < cells_[l].size(); ++i) {
        if (covered_[l][i]) continue;
        const Cell& cell = cells_[l][i];
        for (int g = 0; g < kMrzGlyphCount; ++g) {
          const auto k = static_cast<std::size_t>(g);
          if (g == cell.chosen || cell.raw[k] < settings_.confidenceFloor) continue;
          const float loss = cell.best() - cell.adjusted[k];
          if (loss > 2 * settings_.repairWindow) continue;
          std::string text = text_[l];
          text[i] = kMrzGlyphs[g];
          options.emplace_back(loss, std::move(text));
        }
      }
      std::stable_sort(options.begin(), options.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      std::vector<std::string> texts;
      for (auto& option : options) {
        if (texts.size() == 9) break;
        texts.push_back(std::move(option.second));
      }
      out.push_back(std::move(texts));
    }
    return out;
  }

  MrzFormat format_;
  MrzDecoderSettings settings_;
  std::vector<CheckedField> fields_;
  std::vector<std::vector<Cell>> cells_;
  std::vector<std::string> text_;
  std::vector<std::vector<bool>> covered_;
  std::vector<std::vector<bool>> open_;
  // Open cells a check let pass.
  mutable std::vector<std::vector<bool>> excused_;
  float openWithin_ = 0;
  int repairs_ = 0;
  bool codeReadable_ = false;
};

}  // namespace

const char* mrzFormatName(MrzFormat format) {
  switch (format) {
    case MrzFormat::td1: return "TD1";
    case MrzFormat::td2: return "TD2";
    case MrzFormat::td3: return "TD3";
    case MrzFormat::mrvA: return "MRV-A";
    case MrzFormat::mrvB: return "MRV-B";
  }
  return "";
}

std::optional<MrzZoneText> decodeMrz(const std::vector<MrzLineScores>& lines, const MrzDecoderSettings& settings,
                                     MrzCellVerdicts* verdicts) {
  const auto format = formatFor(lines);
  if (!format) {
    if (verdicts) *verdicts = {};
    return std::nullopt;
  }
  return Decoder(lines, *format, settings).run(verdicts);
}

bool mrzZoneRuledOut(const std::vector<MrzLineScores>& firstLines, std::size_t lineCount,
                     const MrzDecoderSettings& settings, float openWithin, int openAtMost) {
  if (firstLines.empty() || firstLines.size() >= lineCount) return false;
  // The lines not read yet stand in as long as the first, which is what
  // the format needs of them.
  std::vector<MrzLineScores> assumed = firstLines;
  assumed.resize(lineCount, firstLines.front());
  const auto format = formatFor(assumed);
  if (!format) return true;
  // A field spread over lines read and lines to come cannot be judged yet.
  const auto split = [&](const CheckedField& field) {
    const auto [within, parts] = partsWithin(field, firstLines.size());
    return within > 0 && within < parts;
  };
  const auto fields = checkedFields(*format);
  if (std::any_of(fields.begin(), fields.end(), split)) return false;
  Decoder decoder(firstLines, *format, settings, openWithin);
  if (decoder.codeOpen()) return false;
  return !decoder.checksPass() || decoder.excused() > openAtMost;
}

bool mrzChecksHold(const std::vector<std::string>& lines) {
  std::vector<MrzLineScores> scores;
  for (const auto& line : lines) scores.push_back(cleanScores(line));
  const auto format = formatFor(scores);
  if (!format) return false;
  for (const CheckedField& field : checkedFields(*format)) {
    if (!holds(lines, field, *format)) return false;
  }
  return true;
}

}  // namespace ardenlume::platform
