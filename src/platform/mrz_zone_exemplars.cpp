#include "platform/mrz_zone_exemplars.hpp"

#include <algorithm>
#include <array>
#include <numeric>
#include <optional>
#include <string_view>
#include <tuple>

#include "platform/cell_dots.hpp"
#include "platform/middle_value.hpp"
#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::platform {
namespace {

constexpr int kWidth = MrzGlyphClassifier::kWidth, kHeight = MrzGlyphClassifier::kHeight;
// A cell no check vouches for is an exemplar of its glyph when read with
// this score and lead.
constexpr float kStrongScore = 0.75F;
constexpr float kWideLead = 0.1F;
// Exemplars kept per glyph, those a check vouches for first, then the best read.
constexpr std::size_t kKeptPerGlyph = 6;
// A close call (best two glyphs closer than this) is settled when the
// exemplars of one candidate match the cell this much better than the other's.
constexpr float kCloseCall = 0.02F;
constexpr float kClearPreference = 0.03F;
// A glyph read no closer than this to a rival is looked at for it.
constexpr float kRivalWithin = 0.06F;
// Where a document number or optional data may hold a digit or a letter,
// a digit and a letter drawn much like it (0 and O, 8 and S or B, 5 and S,
// 6 and G) are told apart by the zone's own digits when the references lead
// by less than this: how a print's dot gain and stroke weight round a nought
// or square an O differs from one document to the next, and the check digits
// weigh such pairs alike often enough (0 and O twice at weights 7 and 3).
constexpr float kLookalikeWithin = 0.15F;
// A digit cell matches the zone's other cells of that digit about as well
// as they match one another, its lookalike letter some 0.05 to 0.1 less:
// halfway, a cell counts for the digit.
constexpr float kLookalikeHalfway = 0.04F;
// How much the match with the letter's own cells, where the zone has them,
// weighs beside that.
constexpr float kLookalikeLetterWeight = 0.5F;
// In a crisp print, whose cells of one glyph match one another this closely,
// a cell that matches the zone's cells of the digit (or of the letter) within
// kAsClose of how they match one another is that glyph, however the
// references call it.
constexpr float kCrispCohesion = 0.99F;
constexpr float kAsClose = 0.005F;

using Pixels = std::vector<float>;

// The glyphs of the other kind (digit or letter) a glyph is most easily
// taken for.
std::string_view lookalikesOf(int glyph) {
  switch (kMrzGlyphs[glyph]) {
    case '0': return "O";
    case 'O': return "0";
    case '8': return "SB";
    case 'S': return "8";
    case 'B': return "8";
    case '5': return "S";
    case '6': return "G";
    case 'G': return "6";
    default: return "";
  }
}

bool isDigit(int glyph) { return glyph < 10; }

// Whether a position's kind rules out a glyph's lookalike: digits where
// digits stand (dates, check digits), letters in names and codes.
bool kindVouches(char kind, int glyph) { return isDigit(glyph) ? kind == 'N' || kind == 'C' : kind == 'A'; }

// The cell moved by (dx, dy) within its window, zero mean and unit length;
// empty when the window is not a comparison window or the cell is flat.
Pixels cellOf(const cv::Mat& window, int dx, int dy) {
  if (window.type() != CV_32F || window.cols != kWidth + 2 || window.rows != kHeight + 2) return {};
  const cv::Mat cut = window(cv::Rect(dx, dy, kWidth, kHeight)).clone();
  Pixels pixels(cut.begin<float>(), cut.end<float>());
  if (!normaliseCell(pixels)) return {};
  return pixels;
}

// The cell at every shift its window's border leaves.
std::vector<Pixels> shiftsOf(const cv::Mat& window) {
  std::vector<Pixels> shifts;
  for (int dy = 0; dy <= 2; ++dy) {
    for (int dx = 0; dx <= 2; ++dx) {
      auto pixels = cellOf(window, dx, dy);
      if (!pixels.empty()) shifts.push_back(std::move(pixels));
    }
  }
  return shifts;
}

// How closely the best of a cell's shifts matches one exemplar.
float bestMatch(const std::vector<Pixels>& shifts, const Pixels& exemplar) {
  float best = -1.0F;
  for (std::size_t from = 0; from < shifts.size(); from += kCellsPerPass) {
    // A short last pass repeats the last shift, which changes nothing.
    std::array<const float*, kCellsPerPass> pass{};
    for (std::size_t k = 0; k < kCellsPerPass; ++k) pass[k] = shifts[std::min(from + k, shifts.size() - 1)].data();
    for (const float d : cellDots(pass, exemplar.data(), kWidth * kHeight)) best = std::max(best, d);
  }
  return best;
}

std::vector<MrzLineScores> scoresOf(const std::vector<MrzLineRead>& lines) {
  std::vector<MrzLineScores> scores;
  for (const auto& line : lines) scores.push_back(line.cells);
  return scores;
}

float score(const MrzCellScores& cell, int glyph) { return cell[static_cast<std::size_t>(glyph)]; }

// The best two glyphs of a cell.
std::pair<int, int> topTwo(const MrzCellScores& cell) {
  std::array<int, kMrzGlyphCount> order{};
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + 2, order.end(),
                    [&](int a, int b) { return score(cell, a) > score(cell, b); });
  return {order[0], order[1]};
}

char kindAt(const MrzCellVerdicts& verdicts, std::size_t line, std::size_t index) {
  return line < verdicts.kinds.size() && index < verdicts.kinds[line].size() ? verdicts.kinds[line][index] : 'X';
}

// Whether a position's kind rules out a glyph that has a lookalike of the
// other kind: a nought in a name, an O in a date.
bool kindRulesOut(char kind, int glyph) {
  return (kind == 'A' || kind == 'N' || kind == 'C') && !lookalikesOf(glyph).empty() && !kindVouches(kind, glyph);
}

// The glyph a cell no check vouches for shows for sure, or -1: read with a
// strong score and a wide lead over every other glyph its position allows.
// A name's O may score as high as the nought, which a name cannot hold; it
// is still this print's O.
int clearlyRead(const MrzCellScores& cell, char kind) {
  int best = -1;
  float bestScore = -1.0F, runnerUp = -1.0F;
  for (int g = 0; g < kMrzGlyphCount; ++g) {
    if (kindRulesOut(kind, g)) continue;
    if (score(cell, g) > bestScore) {
      runnerUp = bestScore;
      bestScore = score(cell, g);
      best = g;
    } else {
      runnerUp = std::max(runnerUp, score(cell, g));
    }
  }
  return bestScore >= kStrongScore && bestScore - runnerUp >= kWideLead ? best : -1;
}

struct Exemplar {
  const cv::Mat* source;
  Pixels centred;
};

// The zone's cells known for sure, by glyph.
class Exemplars {
 public:
  Exemplars(const std::vector<MrzLineRead>& lines, const MrzCellVerdicts& verdicts) {
    // Candidates by trust: vouched for first, then by score.
    std::array<std::vector<std::tuple<bool, float, const cv::Mat*>>, kMrzGlyphCount> found;
    for (std::size_t l = 0; l < lines.size(); ++l) {
      for (std::size_t i = 0; i < lines[l].cells.size() && i < lines[l].windows.size(); ++i) {
        const auto& cell = lines[l].cells[i];
        const bool vouched = verdicts.confirmed[l][i];
        // A cell shows the glyph it was read as, or none for sure.
        const int glyph = mrzGlyphIndex(verdicts.text[l][i]);
        if (glyph < 0 || (!vouched && clearlyRead(cell, kindAt(verdicts, l, i)) != glyph)) continue;
        // Where either kind may stand, neither a check digit nor the
        // references tell a glyph from its lookalike for sure.
        if (!lookalikesOf(glyph).empty() && !kindVouches(kindAt(verdicts, l, i), glyph)) continue;
        found[static_cast<std::size_t>(glyph)].emplace_back(vouched, score(cell, glyph), &lines[l].windows[i]);
      }
    }
    for (std::size_t g = 0; g < found.size(); ++g) {
      auto& candidates = found[g];
      std::sort(candidates.begin(), candidates.end(), [](const auto& x, const auto& y) {
        return std::get<0>(x) != std::get<0>(y) ? std::get<0>(x) : std::get<1>(x) > std::get<1>(y);
      });
      for (const auto& candidate : candidates) {
        if (of_[g].size() == kKeptPerGlyph) break;
        auto centred = cellOf(*std::get<2>(candidate), 1, 1);
        if (!centred.empty()) of_[g].push_back({std::get<2>(candidate), std::move(centred)});
      }
    }
  }

  [[nodiscard]] bool has(int glyph, std::size_t count = 1) const { return of_[static_cast<std::size_t>(glyph)].size() >= count; }

  // Which of the glyph's exemplars the cell of `window` is; kKeptPerGlyph
  // when none.
  [[nodiscard]] std::size_t indexOf(int glyph, const cv::Mat& window) const {
    const auto& own = of_[static_cast<std::size_t>(glyph)];
    const auto it = std::find_if(own.begin(), own.end(), [&](const Exemplar& e) { return e.source == &window; });
    return it == own.end() ? kKeptPerGlyph : static_cast<std::size_t>(it - own.begin());
  }

  // How closely a cell (at its shifts) matches the closest exemplar of the
  // glyph, leaving out the exemplar `skip`.
  [[nodiscard]] float match(const std::vector<Pixels>& shifts, int glyph, std::size_t skip = kKeptPerGlyph) const {
    float best = -1.0F;
    const auto& own = of_[static_cast<std::size_t>(glyph)];
    for (std::size_t k = 0; k < own.size(); ++k) {
      if (k == skip) continue;
      best = std::max(best, bestMatch(shifts, own[k].centred));
    }
    return best;
  }

  // How closely the glyph's exemplars match one another (the middle one's
  // closest match): what a cell of that glyph printed in this zone scores.
  // Needs two exemplars.
  [[nodiscard]] float cohesion(int glyph) {
    auto& known = cohesion_[static_cast<std::size_t>(glyph)];
    if (!known) {
      const auto& own = of_[static_cast<std::size_t>(glyph)];
      std::vector<float> closest;
      for (std::size_t k = 0; k < own.size(); ++k) closest.push_back(match(shiftsOf(*own[k].source), glyph, k));
      known = middleOf(closest);
    }
    return *known;
  }

  // How closely cells of one glyph match one another in this zone, over the
  // glyphs it shows at least twice (the middle of theirs); nothing when it
  // shows none twice.
  [[nodiscard]] std::optional<float> typicalCohesion() {
    if (!typicalCohesion_) {
      std::vector<float> all;
      for (int g = 0; g < kMrzGlyphCount; ++g) {
        if (has(g, 2)) all.push_back(cohesion(g));
      }
      typicalCohesion_ = all.empty() ? std::nullopt : std::optional<float>(middleOf(all));
    }
    return *typicalCohesion_;
  }

 private:
  std::array<std::vector<Exemplar>, kMrzGlyphCount> of_;
  std::array<std::optional<float>, kMrzGlyphCount> cohesion_;
  std::optional<std::optional<float>> typicalCohesion_;
};

// Where a digit or a letter may stand, the lead between a digit and its
// lookalike letter as the zone's own digits (and letters, where it has
// them) tell it; false when the zone shows too few of the digit, or when
// only the digits speak against the references' digit.
bool judgeLookalike(MrzCellScores& cell, int digit, int letter, const std::vector<Pixels>& shifts,
                    Exemplars& exemplars) {
  if (shifts.empty() || !exemplars.has(digit)) return false;
  // With a single cell of the digit, how closely the zone's glyphs match
  // their own kind stands in.
  const std::optional<float> cohesion =
      exemplars.has(digit, 2) ? exemplars.cohesion(digit) : exemplars.typicalCohesion();
  if (!cohesion) return false;
  const float likeDigits = exemplars.match(shifts, digit);
  const float likeLetters = exemplars.has(letter) ? exemplars.match(shifts, letter) : -1.0F;
  float lead = score(cell, digit) - score(cell, letter) + likeDigits - *cohesion + kLookalikeHalfway;
  if (exemplars.has(letter)) lead += kLookalikeLetterWeight * (likeDigits - likeLetters);
  const bool asTheDigits = *cohesion >= kCrispCohesion && likeDigits >= *cohesion - kAsClose;
  const bool asTheLetters = exemplars.has(letter, 2) && exemplars.cohesion(letter) >= kCrispCohesion &&
                            likeLetters >= exemplars.cohesion(letter) - kAsClose;
  if (asTheDigits != asTheLetters) {
    lead = asTheDigits ? std::max(lead, kWideLead) : std::min(lead, -kWideLead);
  } else if (!exemplars.has(letter) && lead < 0 && score(cell, digit) > score(cell, letter)) {
    // A cell unlike the zone's digits may be any glyph at all (a D or a G
    // as often as an O): only the letter's own cells turn the references'
    // digit into that letter.
    return false;
  }
  const float top = std::max(score(cell, digit), score(cell, letter));
  cell[static_cast<std::size_t>(lead > 0 ? digit : letter)] = top;
  cell[static_cast<std::size_t>(lead > 0 ? letter : digit)] = top - std::abs(lead);
  return true;
}

// Where the position's kind rules out the glyph the references lead with
// (a nought in a name), or nearly lead with, and the cell looks like the
// zone's own cells of its lookalike (the name's Os) about as much as they
// look like one another, it is that lookalike: it takes the ruled-out
// glyph's score. False when the zone cannot tell.
bool judgeRuledOut(MrzCellScores& cell, int allowed, int ruledOut, const cv::Mat& window, Exemplars& exemplars) {
  // The cell may be an exemplar itself, and is compared with the others.
  const std::size_t self = exemplars.indexOf(allowed, window);
  const std::size_t own = self < kKeptPerGlyph ? 1 : 0;
  const auto shifts = shiftsOf(window);
  if (shifts.empty() || !exemplars.has(allowed, own + 1)) return false;
  const std::optional<float> cohesion =
      exemplars.has(allowed, own + 2) ? exemplars.cohesion(allowed) : exemplars.typicalCohesion();
  if (!cohesion) return false;
  const float likeAllowed = exemplars.match(shifts, allowed, self);
  if (likeAllowed < *cohesion - kLookalikeHalfway) return false;
  if (exemplars.has(ruledOut) && exemplars.match(shifts, ruledOut) > likeAllowed) return false;
  cell[static_cast<std::size_t>(allowed)] = score(cell, ruledOut);
  return true;
}

// The lines' scores with each doubtful cell's lead moved the way the zone's
// own glyphs point; cells without exemplars of both candidates stay as they are.
std::vector<MrzLineScores> judgedByExemplars(const std::vector<MrzLineRead>& lines, const MrzCellVerdicts& verdicts) {
  std::vector<MrzLineScores> out = scoresOf(lines);
  if (verdicts.confirmed.size() != lines.size() || verdicts.text.size() != lines.size()) return out;
  std::optional<Exemplars> exemplars;
  for (std::size_t l = 0; l < lines.size(); ++l) {
    for (std::size_t i = 0; i < lines[l].cells.size() && i < lines[l].windows.size(); ++i) {
      auto& cell = out[l][i];
      const int read = mrzGlyphIndex(verdicts.text[l][i]);
      // Digit or letter: looked at even where a check digit held.
      int lookalike = -1;
      if (read >= 0) {
        for (const char c : lookalikesOf(read)) {
          const int other = mrzGlyphIndex(c);
          if (lookalike < 0 || score(cell, other) > score(cell, lookalike)) lookalike = other;
        }
      }
      if (lookalike >= 0 && kindAt(verdicts, l, i) == 'X' &&
          score(cell, read) - score(cell, lookalike) < kLookalikeWithin) {
        if (!exemplars) exemplars.emplace(lines, verdicts);
        const int digit = isDigit(read) ? read : lookalike, letter = isDigit(read) ? lookalike : read;
        if (judgeLookalike(cell, digit, letter, shiftsOf(lines[l].windows[i]), *exemplars)) continue;
      }
      if (verdicts.confirmed[l][i]) continue;
      const char kind = kindAt(verdicts, l, i);
      if (lookalike >= 0 && (kindRulesOut(kind, read) || kindRulesOut(kind, lookalike))) {
        const bool readAllowed = !kindRulesOut(kind, read);
        const int allowed = readAllowed ? read : lookalike, ruledOut = readAllowed ? lookalike : read;
        const float ruledOutLead = score(cell, ruledOut) - score(cell, allowed);
        if (ruledOutLead > 0 && ruledOutLead < kLookalikeWithin) {
          if (!exemplars) exemplars.emplace(lines, verdicts);
          if (judgeRuledOut(cell, allowed, ruledOut, lines[l].windows[i], *exemplars)) continue;
        }
      }
      const auto [a, b] = topTwo(cell);
      if (read < 0 || score(cell, a) - score(cell, b) >= kRivalWithin) continue;
      if (!exemplars) exemplars.emplace(lines, verdicts);
      const bool settle = score(cell, a) - score(cell, b) < kCloseCall && exemplars->has(a) && exemplars->has(b);
      std::vector<int> rivals;
      for (int rival = 0; rival < kMrzGlyphCount; ++rival) {
        if (rival != read && score(cell, rival) >= score(cell, read) - kRivalWithin && exemplars->has(rival, 2)) {
          rivals.push_back(rival);
        }
      }
      if (!settle && rivals.empty()) continue;
      const auto shifts = shiftsOf(lines[l].windows[i]);
      if (shifts.empty()) continue;
      // A close call the zone's own print settles: the preferred glyph
      // takes the better score and leads by what the exemplars tell.
      if (settle) {
        const float preference = exemplars->match(shifts, a) - exemplars->match(shifts, b);
        if (std::abs(preference) >= kClearPreference) {
          const float top = score(cell, a);
          const int preferred = preference > 0 ? a : b, other = preference > 0 ? b : a;
          cell[static_cast<std::size_t>(preferred)] = top;
          cell[static_cast<std::size_t>(other)] = top - std::abs(preference);
          continue;
        }
      }
      // A glyph read where a close rival's exemplars match as well as they
      // match one another is doubtful: it may be that rival.
      for (const int rival : rivals) {
        if (exemplars->match(shifts, rival) >= exemplars->cohesion(rival)) {
          cell[static_cast<std::size_t>(rival)] = std::max(score(cell, rival), score(cell, read));
        }
      }
    }
  }
  return out;
}

}  // namespace

std::optional<MrzZoneText> decodeMrzZone(const std::vector<MrzLineRead>& lines, const MrzDecoderSettings& settings) {
  if (!mrzGridsStartTogether(lines)) return std::nullopt;
  const auto scores = scoresOf(lines);
  MrzCellVerdicts verdicts;
  auto text = decodeMrz(scores, settings, &verdicts);
  const auto judged = judgedByExemplars(lines, verdicts);
  if (judged == scores) return text;
  return decodeMrz(judged, settings);
}

bool mrzZoneRuledOut(const std::vector<MrzLineRead>& firstLines, std::size_t lineCount,
                     const MrzDecoderSettings& settings) {
  // The exemplars look again only at cells whose best two glyphs are this
  // close, and seldom settle more than one of them in a zone's first lines.
  constexpr int kSettledAtMost = 1;
  return mrzZoneRuledOut(scoresOf(firstLines), lineCount, settings, kRivalWithin, kSettledAtMost);
}

}  // namespace ardenlume::platform
