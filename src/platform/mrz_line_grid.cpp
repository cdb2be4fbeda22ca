#include "platform/mrz_line_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <numeric>
#include <opencv2/imgproc.hpp>

#include "platform/float_window.hpp"
#include "platform/ink_marks.hpp"
#include "platform/least_squares.hpp"
#include "platform/mrz_cell_grid.hpp"
#include "platform/mrz_stroke_evidence.hpp"

namespace ardenlume::platform {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;
// Capital height the line is resampled to.
constexpr double kWorkingHeight = 22.0;
// Sizes the glyphs may stand at against the band their marks span.
// The first is the band as measured, which the others are weighed against.
constexpr std::array<double, 4> kBandScales = {1.0, 0.93, 0.86, 0.8};
static_assert(kBandScales[0] == 1.0);
// How far either side of the strip's middle, in line heights, the line's
// own glyphs' middles may lie.
constexpr double kOwnRows = 0.9;
// Share of the whole strip's ink level below which the level of the line's
// own rows is taken: nearer levels differ by what the print itself does.
constexpr double kOwnLevelBelow = 0.8;
// Every how many cells the sizes are tried on.
constexpr int kSampleStep = 4;
// Mean score per cell a narrower cut must win by.
constexpr double kNarrowingGain = 0.01;
// Most a glyph loses for a mark of the wrong height, and the height change
// (as a log) that costs it all. Soft focus and dot gain swell a mark, and
// glare or thin print shrink it, by about as much as a digit stands taller
// than a capital: the height only tips calls the shapes leave close.
constexpr double kHeightEvidence = 0.02;
constexpr double kHeightTolerance = 0.045;
// How much longer than its cells a line's ink may be found: lines read whole
// come to 0.9-1.05 of their cells, a line read a format short to 1.2.
constexpr double kMostInkPerCellSpan = 1.1;
// Share of the line a line's letters and digits must span for their own
// slope of the band to be trusted, without the fillers'.
constexpr double kLettersSpanOwnSlope = 0.5;
// Best glyphs closer than this are a close call, compared again.
constexpr float kCloseCall = 0.06F;
// A mark whose glyph leads by this much in the soft renderings almost always
// leads in all of them (in test frames, all but 7 of some 40,000 such marks),
// and its glyph only sets the height the band is fitted to.
constexpr float kRoughlyClear = 0.05F;
// Calls still closer than this after the shifts are looked at again finer:
// above it the two looks mostly agree and the finer one only moves the margin.
constexpr float kFineLookBelow = 0.015F;
// How far a glyph its telling stroke names leads the other of its pair:
// beyond what the decoder counts as a close call.
constexpr float kStrokeLead = 0.05F;

struct Blob {
  double cx, top, bottom, left, right;
  [[nodiscard]] double height() const { return bottom - top; }
  [[nodiscard]] double width() const { return right - left; }
};

// The base line and the capital height along the line from marks read once:
// each mark's height over its glyph's own height. OCR-B's digits stand taller
// than its capitals, so a top line fitted through the marks alone follows
// whichever the line holds more of and cuts digits as letters or letters as
// digits.
struct LineFrame {
  double base0, base1, capital0, capital1;
};

std::optional<LineFrame> lineFrame(const std::vector<std::pair<Blob, int>>& marks, const MrzGlyphClassifier& classifier,
                                   double capital, double lineSpan) {
  std::vector<cv::Point2d> capitals, bases, fillerCapitals, fillerBases;
  for (const auto& [mark, glyph] : marks) {
    // The filler stands above the base line and its height is hard to measure.
    const bool filler = glyph == kMrzFiller;
    (filler ? fillerCapitals : capitals)
        .emplace_back(mark.cx, mark.height() / classifier.glyphHeightRatios()[static_cast<std::size_t>(glyph)]);
    (filler ? fillerBases : bases).emplace_back(mark.cx, mark.bottom);
  }
  if (capitals.size() < 6) return std::nullopt;
  // Where the other marks stand together over less than half the line (a
  // short name and fillers to its end), their own slope is a guess that,
  // carried to the far end, cuts the last cells too small or too low. The
  // fillers then tell the slope: they measure alike all along the line, on
  // lines of their own parallel to the others. Elsewhere they would only
  // add their uncertain measure.
  const auto [left, right] = std::minmax_element(capitals.begin(), capitals.end(),
                                                 [](const auto& a, const auto& b) { return a.x < b.x; });
  if (right->x - left->x >= kLettersSpanOwnSlope * lineSpan) {
    fillerCapitals.clear();
    fillerBases.clear();
  }
  LineFrame frame{};
  if (!fitParallelRobust(capitals, fillerCapitals, 0.06 * capital, frame.capital0, frame.capital1)) return std::nullopt;
  if (!fitParallelRobust(bases, fillerBases, 0.1 * capital, frame.base0, frame.base1)) return std::nullopt;
  return frame;
}

// The size a cell is compared at and the pixels its window adds on every side.
struct WindowSize {
  int width = MrzGlyphClassifier::kWidth;
  int height = MrzGlyphClassifier::kHeight;
  int border = 1;
};

// The comparison window of one cell, sampled straight from the level strip.
cv::Mat cellWindow(const cv::Mat& stripF, double x, double cellPitch, double top, double bottom,
                   const MrzGlyphClassifier& classifier, cv::Point2d shift = {}, WindowSize size = {}) {
  const int windowCols = size.width + 2 * size.border, windowRows = size.height + 2 * size.border;
  const double capitalHere = std::max(2.0, bottom - top);
  // Cut by the capital height: printers keep the glyphs' shape but not
  // always their size against the pitch.
  const double cellWidth = std::min(cellPitch, capitalHere * classifier.cellAspect());
  const double windowWidth = cellWidth * windowCols / size.width;
  const double windowHeight = capitalHere * (1 + 2 * MrzGlyphClassifier::kVerticalMargin) * windowRows / size.height;
  const double sx = windowWidth / windowCols, sy = windowHeight / windowRows;
  const cv::Matx23d toStrip(sx, 0, x - windowWidth / 2 + sx * (0.5 + shift.x) - 0.5, 0, sy,
                            (top + bottom) / 2 - windowHeight / 2 + sy * (0.5 + shift.y) - 0.5);
  return sampleWindow(stripF, toStrip, cv::Size(windowCols, windowRows));
}

// The capital band across a level strip by the rows that hold ink, when too
// few separate marks give its lines.
std::optional<std::pair<double, double>> bandFromRows(const cv::Mat& ink) {
  cv::Mat rows;
  cv::reduce(ink, rows, 1, cv::REDUCE_AVG, CV_64F);
  const int middle = ink.rows / 2, reach = ink.rows / 4;
  int peak = middle;
  for (int y = middle - reach; y <= middle + reach; ++y) {
    if (rows.at<double>(y) > rows.at<double>(peak)) peak = y;
  }
  const double level = 0.3 * rows.at<double>(peak);
  if (level <= 0) return std::nullopt;
  int top = peak, bottom = peak;
  while (top > 0 && rows.at<double>(top - 1) >= level) --top;
  while (bottom + 1 < ink.rows && rows.at<double>(bottom + 1) >= level) ++bottom;
  return std::make_pair(static_cast<double>(top), static_cast<double>(bottom + 1));
}

// How far a cell's best glyph scores above the next one.
float lead(const MrzCellScores& cell) {
  auto sorted = cell;
  std::partial_sort(sorted.begin(), sorted.begin() + 2, sorted.end(), std::greater<>());
  return sorted[0] - sorted[1];
}

// The reference styles that most of a line's clearly read cells match best
// (nine in ten of them); nothing when too few cells are clear to tell.
std::optional<MrzGlyphClassifier::Styles> lineStyles(const MrzLineScores& cells, const std::vector<int>& winners) {
  constexpr double kShare = 0.9;
  std::array<int, MrzGlyphClassifier::kStyles> votes{};
  int voters = 0;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (winners[k] < 0 || lead(cells[k]) < kCloseCall) continue;
    ++votes[static_cast<std::size_t>(winners[k])];
    ++voters;
  }
  if (voters < 8) return std::nullopt;
  std::array<int, MrzGlyphClassifier::kStyles> order{};
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return votes[static_cast<std::size_t>(a)] > votes[static_cast<std::size_t>(b)]; });
  MrzGlyphClassifier::Styles chosen;
  int covered = 0;
  for (int style : order) {
    if (covered >= kShare * voters) break;
    chosen.set(static_cast<std::size_t>(style));
    covered += votes[static_cast<std::size_t>(style)];
  }
  return chosen;
}

}  // namespace

std::optional<MrzLineRead> readMrzLine(const cv::Mat& grey, const MrzLineCandidate& line,
                                       const MrzGlyphClassifier& classifier, int carryTo) {
  if (grey.empty() || grey.type() != CV_8UC1 || line.height < 3 || line.length < 10 * line.height / 2) {
    return std::nullopt;
  }
  // ---- cut the line level ----
  const double scale = std::clamp(kWorkingHeight / line.height, 0.25, 4.0);
  // Room beyond the ends the line was found with: its first and last glyphs
  // may have been cut short there.
  const double pad = 1.5 * line.height;
  const int width = static_cast<int>(std::lround((line.length + 2 * pad) * scale));
  const int height = static_cast<int>(std::lround(3.2 * line.height * scale));
  const double c = std::cos(line.angleDegrees * kDegrees), s = std::sin(line.angleDegrees * kDegrees);
  const cv::Matx23d toSource(c / scale, -s / scale, line.centre.x - (c * width / 2.0 - s * height / 2.0) / scale,
                             s / scale, c / scale, line.centre.y - (s * width / 2.0 + c * height / 2.0) / scale);
  cv::Mat strip;
  cv::warpAffine(grey, strip, cv::Mat(toSource), cv::Size(width, height), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);

  // ---- ink: dark marks smaller than a character, whatever the light ----
  const double h = line.height * scale;
  cv::Mat inkLevel, ink;
  cv::morphologyEx(strip, inkLevel, cv::MORPH_BLACKHAT,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(static_cast<int>(h * 0.9) | 1,
                                                                      static_cast<int>(h * 1.4) | 1)));
  // The level that tells print from paper. A page's edge just under or over
  // the line, with its shadow, stands out more than faint print: counted in,
  // it raises the level until only the glyphs' darkest strokes pass, in
  // pieces half their height. The rows the line's own glyphs stand in then
  // set a level well below, and it is taken.
  const double middle = height / 2.0;
  const int ownFrom = std::max(0, static_cast<int>(std::lround(middle - kOwnRows * h)));
  const int ownTo = std::min(height, static_cast<int>(std::lround(middle + kOwnRows * h)));
  cv::Mat ownInk;
  const double ownLevel =
      cv::threshold(inkLevel.rowRange(ownFrom, ownTo), ownInk, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  const double wholeLevel = cv::threshold(inkLevel, ink, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  if (ownLevel < kOwnLevelBelow * wholeLevel) cv::threshold(inkLevel, ink, ownLevel, 255, cv::THRESH_BINARY);
  // Marks of glyph height; blurred or heavy print joins neighbours into
  // wide marks, which still show the band's top and foot.
  std::vector<Blob> blobs;
  for (const auto& mark : inkMarks(ink).marks) {
    const double x = mark.bounds.x, y = mark.bounds.y, w = mark.bounds.width, bh = mark.bounds.height;
    if (bh < 0.3 * h || bh > 1.8 * h) continue;
    if (std::abs(y + bh / 2 - middle) > kOwnRows * h) continue;
    blobs.push_back({x + w / 2, y, y + bh, x, x + w});
  }

  // ---- the capital line and the base line, each allowed a slope ----
  double capital = 0, t0 = 0, t1 = 0, b0 = 0, b1 = 0;
  bool banded = false;
  if (blobs.size() >= 4) {
    std::vector<double> heights;
    for (const Blob& b : blobs) heights.push_back(b.height());
    std::sort(heights.begin(), heights.end());
    capital = heights[heights.size() * 3 / 4];
    std::vector<cv::Point2d> tops, bottoms;
    for (const Blob& b : blobs) {
      if (b.height() < 0.78 * capital || b.height() > 1.3 * capital) continue;
      tops.emplace_back(b.cx, b.top);
      bottoms.emplace_back(b.cx, b.bottom);
    }
    banded = tops.size() >= 4 && fitRobust(tops, 0.2 * capital, t0, t1) && fitRobust(bottoms, 0.2 * capital, b0, b1);
  }
  if (!banded) {
    const auto band = bandFromRows(inkLevel);
    if (!band) return std::nullopt;
    t0 = band->first;
    b0 = band->second;
    t1 = b1 = 0;
    capital = b0 - t0;
    if (capital < 0.3 * h) return std::nullopt;
  }

  // ---- the grid, from the ink across the band column by column ----
  // Ink that also runs on above and below the band (a card or table edge,
  // a rule across the line) is no glyph's: only the excess counts. Ink on
  // one side only is the next zone line's, and a filler under a letter
  // of it is still a cell.
  const auto meanInk = [&](int x, double from, double to) {
    const int a = std::clamp(static_cast<int>(std::lround(from)), 0, height - 1);
    const int b = std::clamp(static_cast<int>(std::lround(to)), a, height - 1);
    double sum = 0;
    for (int y = a; y <= b; ++y) sum += inkLevel.at<uchar>(y, x);
    return sum / (b - a + 1);
  };
  std::vector<double> profile(static_cast<std::size_t>(width), 0.0);
  for (int x = 0; x < width; ++x) {
    const double top = t0 + t1 * x, bottom = b0 + b1 * x;
    const double beyond = std::min(meanInk(x, top - 0.5 * capital, top - 0.2 * capital),
                                   meanInk(x, bottom + 0.2 * capital, bottom + 0.5 * capital));
    profile[static_cast<std::size_t>(x)] = std::max(0.0, meanInk(x, top, bottom) - beyond);
  }
  const auto grid = fitGridToProfile(profile, capital, classifier.cellAspect());
  if (!grid) return std::nullopt;
  auto model = grid->model;
  const int span = std::max(grid->count, carryTo);
  const double pitch = model[1] + model[2] * (span - 1);
  // The cells must cover the ink the line was found by. Glare or faint print
  // at an end may leave too few cells marked, and they then fit the length of
  // a shorter line: a full-page visa's lines read as a smaller visa's, whose
  // digits they pass. A line read whole spans a little more than its ink.
  const double cellSpan = gridAt(model, span - 0.5) - gridAt(model, -0.5);
  if (line.length * scale > kMostInkPerCellSpan * cellSpan) return std::nullopt;

  // Marks that are a whole glyph each, by the cell they stand in.
  std::map<int, Blob> marks;
  std::map<int, int> marksPerCell;
  for (const Blob& b : blobs) {
    if (b.height() < 0.4 * capital || b.width() > 1.25 * capital) continue;
    const double mid = (b.top + b.bottom) / 2;
    if (mid < t0 + t1 * b.cx - 0.1 * capital || mid > b0 + b1 * b.cx + 0.1 * capital) continue;
    const int index = static_cast<int>(std::lround(indexAt(model, b.cx)));
    if (index < 0 || index >= span || std::abs(gridAt(model, index) - b.cx) > 0.3 * pitch) continue;
    marks[index] = b;
    ++marksPerCell[index];
  }
  for (const auto& [index, n] : marksPerCell) {
    if (n > 1) marks.erase(index);
  }
  // Where most cells hold a mark of their own (sharp print), the marks'
  // centres place the cells closer than the blanks between them.
  if (static_cast<double>(marks.size()) >= 0.6 * span) {
    std::vector<cv::Point2d> centres;
    for (const auto& [i, b] : marks) centres.emplace_back(i, b.cx);
    std::array<double, 3> refined{};
    if (fitQuadratic(centres, 0.2 * pitch, refined)) model = refined;
  }
  // ---- score every cell ----
  cv::Mat sharpF, stripF;
  strip.convertTo(sharpF, CV_32F);
  // The windows are sampled down about 1.6 times: a light blur stands in for
  // averaging.
  cv::GaussianBlur(sharpF, stripF, cv::Size(0, 0), 0.7);
  // A cell cut with the band narrowed or widened by `bandScale` about its middle.
  using Styles = MrzGlyphClassifier::Styles;
  const auto windowOf = [&](int i, double bandScale, cv::Point2d shift = {}, const cv::Mat* from = nullptr,
                            WindowSize size = {}) {
    const double x = gridAt(model, i);
    const double centre = (t0 + t1 * x + b0 + b1 * x) / 2, half = bandScale * ((b0 + b1 * x) - (t0 + t1 * x)) / 2;
    return cellWindow(from ? *from : stripF, x, localPitch(model, i), centre - half, centre + half, classifier, shift,
                      size);
  };
  MrzLineRead out;
  out.cellCount = span;
  const auto inSource = [&](double x) {
    const cv::Vec3d point(x, (t0 + t1 * x + b0 + b1 * x) / 2, 1.0);
    const cv::Vec2d mapped = toSource * point;
    return cv::Point2f(static_cast<float>(mapped[0]), static_cast<float>(mapped[1]));
  };
  out.gridStart = inSource(gridAt(model, -0.5));
  out.gridEnd = inSource(gridAt(model, span - 0.5));
  // With each mark's glyph known roughly, the capital height is measured
  // on the marks' own heights: only the cells holding a mark are read here.
  std::vector<std::pair<Blob, int>> read;
  {
    std::vector<cv::Mat> windows;
    for (const auto& entry : marks) windows.push_back(windowOf(entry.first, 1.0));
    // Each stroke weight's soft rendering tells a mark that leads clearly;
    // the closer calls are compared with the other renderings too.
    const auto soft = MrzGlyphClassifier::softStyles();
    auto roughly = classifier.classify(windows, soft);
    std::vector<std::size_t> close;
    std::vector<cv::Mat> closeWindows;
    for (std::size_t k = 0; k < roughly.size(); ++k) {
      if (lead(roughly[k]) >= kRoughlyClear) continue;
      close.push_back(k);
      closeWindows.push_back(windows[k]);
    }
    const auto others = classifier.classify(closeWindows, ~soft);
    for (std::size_t j = 0; j < close.size(); ++j) {
      auto& cell = roughly[close[j]];
      for (std::size_t g = 0; g < cell.size(); ++g) cell[g] = std::max(cell[g], others[j][g]);
    }
    std::size_t k = 0;
    for (const auto& [i, mark] : marks) {
      const auto& cell = roughly[k++];
      read.emplace_back(mark, static_cast<int>(std::max_element(cell.begin(), cell.end()) - cell.begin()));
    }
  }
  const auto frame = lineFrame(read, classifier, capital, cellSpan);
  if (frame) {
    b0 = frame->base0;
    b1 = frame->base1;
    t0 = b0 - frame->capital0;
    t1 = b1 - frame->capital1;
  }
  // Heavy ink and soft focus swell the marks the band is measured on, and
  // thin print shrinks them: the cells are cut at the size the references
  // fit best on a sample of them, then compared again.
  // A smaller cut also makes a letter O look like a nought: the band is
  // only narrowed when most cells fit better for it, and clearly so.
  const auto bestOf = [](const MrzCellScores& cell) { return *std::max_element(cell.begin(), cell.end()); };
  // Every size's sample is compared in one batch.
  std::vector<cv::Mat> sampleWindows;
  for (double bandScale : kBandScales) {
    for (int i = 0; i < span; i += kSampleStep) sampleWindows.push_back(windowOf(i, bandScale));
  }
  std::vector<int> sampleWinners;
  const auto samples = classifier.classify(sampleWindows, Styles().set(), &sampleWinners);
  const std::size_t perScale = sampleWindows.size() / kBandScales.size();
  double bestFit = 0;
  std::size_t bestSize = 0;
  for (std::size_t size = 1; size < kBandScales.size(); ++size) {
    double fit = 0;
    int better = 0;
    for (std::size_t k = 0; k < perScale; ++k) {
      const double gain = bestOf(samples[size * perScale + k]) - bestOf(samples[k]);
      fit += gain;
      better += gain > 0;
    }
    if (better * 3 >= 2 * static_cast<int>(perScale) && fit > kNarrowingGain * static_cast<double>(perScale) &&
        fit > bestFit) {
      bestFit = fit;
      bestSize = size;
    }
  }
  const double bestScale = kBandScales[bestSize];
  // A line is printed in one stroke weight and seen through one lens: the
  // styles of reference its clear cells match best are the ones its close
  // calls are settled by, so a glyph does not win by a style the line lacks.
  // The sample of the size chosen is already read in full.
  std::vector<cv::Mat> unread;
  for (int i = 0; i < span; ++i) {
    if (i % kSampleStep != 0) unread.push_back(windowOf(i, bestScale));
  }
  for (int i = 0, k = 0; i < span; ++i) {
    const bool known = i % kSampleStep == 0;
    out.windows.push_back(known ? sampleWindows[bestSize * perScale + static_cast<std::size_t>(i / kSampleStep)]
                                : unread[static_cast<std::size_t>(k++)]);
  }
  std::vector<int> rest;
  const auto restCells = classifier.classify(unread, Styles().set(), &rest);
  std::vector<int> winners;
  for (int i = 0, k = 0; i < span; ++i) {
    const bool known = i % kSampleStep == 0;
    const std::size_t sample = bestSize * perScale + static_cast<std::size_t>(i / kSampleStep);
    out.cells.push_back(known ? samples[sample] : restCells[static_cast<std::size_t>(k)]);
    winners.push_back(known ? sampleWinners[sample] : rest[static_cast<std::size_t>(k)]);
    k += known ? 0 : 1;
  }
  // Close calls are compared again in those styles only, and cut half a
  // window pixel off each way: a glyph placed between the samples matches
  // its reference only partly.
  const auto styles = lineStyles(out.cells, winners).value_or(Styles().set());
  std::vector<int> close;
  for (int i = 0; i < span; ++i) {
    if (lead(out.cells[static_cast<std::size_t>(i)]) < kCloseCall) close.push_back(i);
  }
  if (!close.empty()) {
    // All shifts of all close calls in one batch, shift by shift.
    std::vector<cv::Mat> windows;
    for (const cv::Point2d shift : {cv::Point2d(0, 0), cv::Point2d(-0.5, 0), cv::Point2d(0.5, 0), cv::Point2d(0, -0.5),
                                    cv::Point2d(0, 0.5)}) {
      for (int i : close) windows.push_back(windowOf(i, bestScale, shift));
    }
    const auto moved = classifier.classify(windows, styles);
    for (std::size_t k = 0; k < close.size(); ++k) {
      MrzCellScores settled = moved[k];
      for (std::size_t at = k + close.size(); at < moved.size(); at += close.size()) {
        for (std::size_t g = 0; g < settled.size(); ++g) settled[g] = std::max(settled[g], moved[at][g]);
      }
      out.cells[static_cast<std::size_t>(close[k])] = settled;
    }
    // The closest calls left are looked at again at twice the resolution,
    // cut from the strip before its blur: the finer cut is not sampled down.
    const WindowSize fine{MrzGlyphClassifier::kFineWidth, MrzGlyphClassifier::kFineHeight,
                          MrzGlyphClassifier::kFineBorder};
    // Glyphs one stroke apart are then told apart by that stroke.
    for (int i : close) {
      auto& cell = out.cells[static_cast<std::size_t>(i)];
      const bool finer = lead(cell) < kFineLookBelow;
      if (!finer && !strokeCanTell(cell)) continue;
      const cv::Mat window = windowOf(i, bestScale, {}, &sharpF, fine);
      if (finer) cell = classifier.refine(cell, window, styles);
      cell = settleByStroke(cell, window, kStrokeLead);
    }
  }
  // Digits stand taller than capitals: a mark's height against the capital
  // line tells apart glyphs whose shapes hardly differ (0 and O, 8 and B).
  const auto& expected = classifier.glyphHeightRatios();
  for (const auto& [i, mark] : marks) {
    const double x = gridAt(model, i);
    const double capitalHere = std::max(2.0, (b0 + b1 * x) - (t0 + t1 * x));
    const double q = std::log(mark.height() / capitalHere);
    auto& cell = out.cells[static_cast<std::size_t>(i)];
    for (std::size_t g = 0; g < cell.size(); ++g) {
      const double off = (q - std::log(expected[g])) / kHeightTolerance;
      cell[g] -= static_cast<float>(kHeightEvidence * std::min(1.0, off * off));
    }
  }
  classifier.settleCloseCalls(out.cells, out.windows);
  return out;
}

bool mrzGridsStartTogether(const std::vector<MrzLineRead>& lines) {
  // The print keeps the lines in one column to well within half a cell.
  constexpr double kMostStartOffset = 0.5;
  if (lines.empty() || lines[0].cellCount <= 0) return true;
  const cv::Point2f along = lines[0].gridEnd - lines[0].gridStart;
  const double length = cv::norm(along);
  if (length <= 0) return true;
  const double pitch = length / lines[0].cellCount;
  for (const auto& line : lines) {
    if (line.gridEnd == line.gridStart) continue;
    const double offset = (line.gridStart - lines[0].gridStart).dot(along) / length;
    if (std::abs(offset) > kMostStartOffset * pitch) return false;
  }
  return true;
}

}  // namespace ardenlume::platform
