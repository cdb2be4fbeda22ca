#include "platform/mrz_cell_grid.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>

#include "platform/least_squares.hpp"
#include "platform/middle_value.hpp"

namespace ardenlume::platform {

double gridAt(const std::array<double, 3>& m, double i) { return m[0] + m[1] * i + m[2] * i * i; }

double localPitch(const std::array<double, 3>& m, double i) { return m[1] + 2 * m[2] * i; }

// The cell index whose centre lies at x (the pitch changes slowly, so a few
// Newton steps from the linear guess).
double indexAt(const std::array<double, 3>& m, double x) {
  double i = (x - m[0]) / m[1];
  for (int step = 0; step < 3; ++step) i -= (gridAt(m, i) - x) / localPitch(m, i);
  return i;
}

namespace {

constexpr std::array<int, 3> kLineLengths = {30, 36, 44};
// Share of the best repeat a shorter spacing must reach to be the pitch.
constexpr double kRepeatShare = 0.8;

// Box average over 2 radius + 1 columns.
std::vector<double> smoothed(const std::vector<double>& v, int radius) {
  std::vector<double> sums(v.size() + 1, 0.0);
  for (std::size_t i = 0; i < v.size(); ++i) sums[i + 1] = sums[i] + v[i];
  std::vector<double> out(v.size());
  const int n = static_cast<int>(v.size());
  for (int i = 0; i < n; ++i) {
    const int from = std::max(0, i - radius), to = std::min(n, i + radius + 1);
    out[static_cast<std::size_t>(i)] = (sums[static_cast<std::size_t>(to)] - sums[static_cast<std::size_t>(from)]) / (to - from);
  }
  return out;
}

double meanOver(const std::vector<double>& v, double from, double to) {
  const int a = std::max(0, static_cast<int>(std::lround(from)));
  const int b = std::min(static_cast<int>(v.size()) - 1, static_cast<int>(std::lround(to)));
  if (b < a) return 0;
  double sum = 0;
  for (int x = a; x <= b; ++x) sum += v[static_cast<std::size_t>(x)];
  // Columns beyond the strip hold no ink.
  return sum / std::max(1.0, to - from + 1);
}

// The columns the line's ink spans: the longest run above a share of the
// profile's high level, bridged over gaps narrower than a glyph (a blank
// between glyphs of a thin print, a glyph lost in glare).
std::optional<std::pair<int, int>> inkExtent(const std::vector<double>& profile, double capital) {
  const auto soft = smoothed(profile, std::max(1, static_cast<int>(std::lround(0.25 * capital))));
  std::vector<double> sorted = soft;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() * 9 / 10), sorted.end());
  const double high = sorted[sorted.size() * 9 / 10];
  if (high <= 0) return std::nullopt;
  const double level = 0.2 * high;
  const int bridge = static_cast<int>(0.8 * capital);
  std::pair<int, int> best{0, -1}, run{-1, -1};
  int lastInk = -1000000;
  for (int x = 0; x < static_cast<int>(soft.size()); ++x) {
    if (soft[static_cast<std::size_t>(x)] < level) continue;
    if (x - lastInk > bridge) run.first = x;
    run.second = x;
    lastInk = x;
    if (run.second - run.first > best.second - best.first) best = run;
  }
  if (best.second - best.first < 5 * capital) return std::nullopt;
  return best;
}

// The spacing that repeats best along [left, right] within [shortest, longest]:
// the peak of the profile's autocorrelation there.
std::optional<double> dominantPitch(const std::vector<double>& profile, int left, int right, double shortest,
                                    double longest) {
  const int from = std::max(2, static_cast<int>(std::floor(shortest))), to = static_cast<int>(std::ceil(longest));
  if (right - left < 3 * to) return std::nullopt;
  double mean = 0;
  for (int x = left; x <= right; ++x) mean += profile[static_cast<std::size_t>(x)];
  mean /= right - left + 1;
  std::vector<double> centred(static_cast<std::size_t>(right - left + 1));
  for (int x = left; x <= right; ++x) centred[static_cast<std::size_t>(x - left)] = profile[static_cast<std::size_t>(x)] - mean;
  std::vector<double> r(static_cast<std::size_t>(to + 2), 0.0);
  const int n = static_cast<int>(centred.size());
  for (int lag = from - 1; lag <= to + 1; ++lag) {
    double sum = 0;
    for (int x = 0; x + lag < n; ++x) sum += centred[static_cast<std::size_t>(x)] * centred[static_cast<std::size_t>(x + lag)];
    r[static_cast<std::size_t>(lag)] = sum / (n - lag);
  }
  int best = from;
  for (int lag = from; lag <= to; ++lag) {
    if (r[static_cast<std::size_t>(lag)] > r[static_cast<std::size_t>(best)]) best = lag;
  }
  // Twice the pitch repeats about as well as the pitch itself: the shortest
  // spacing that repeats nearly as well as the best is the pitch.
  for (int lag = from; lag < best; ++lag) {
    const double here = r[static_cast<std::size_t>(lag)];
    if (here >= kRepeatShare * r[static_cast<std::size_t>(best)] && here >= r[static_cast<std::size_t>(lag - 1)] &&
        here >= r[static_cast<std::size_t>(lag + 1)]) {
      best = lag;
      break;
    }
  }
  const double before = r[static_cast<std::size_t>(best - 1)], at = r[static_cast<std::size_t>(best)],
               after = r[static_cast<std::size_t>(best + 1)];
  if (at <= 0 || before > at || after > at) return std::nullopt;
  const double curve = before - 2 * at + after;
  return best + (curve < 0 ? 0.5 * (before - after) / curve : 0.0);
}

// Where the ink is least around `at`: the middle of the lowest stretch, so
// that a wide blank between sharp glyphs gives its centre.
std::optional<double> valleyNear(const std::vector<double>& profile, double at, double reach) {
  const int from = std::max(0, static_cast<int>(std::lround(at - reach)));
  const int to = std::min(static_cast<int>(profile.size()) - 1, static_cast<int>(std::lround(at + reach)));
  if (to - from < 3) return std::nullopt;
  int low = from;
  double high = profile[static_cast<std::size_t>(from)];
  for (int x = from; x <= to; ++x) {
    if (profile[static_cast<std::size_t>(x)] < profile[static_cast<std::size_t>(low)]) low = x;
    high = std::max(high, profile[static_cast<std::size_t>(x)]);
  }
  const double floor = profile[static_cast<std::size_t>(low)];
  // No dip: nothing to place a boundary by.
  if (high <= 0 || floor > 0.85 * high) return std::nullopt;
  const double near = floor + 0.08 * (high - floor);
  int a = low, b = low;
  while (a > from && profile[static_cast<std::size_t>(a - 1)] <= near) --a;
  while (b < to && profile[static_cast<std::size_t>(b + 1)] <= near) ++b;
  // A stretch that reaches the window's edge is not a dip around `at`.
  if (a == from || b == to) return std::nullopt;
  return (a + b) / 2.0;
}

// Glyph centres by the local phase of the profile at the pitch, segment by
// segment along [left, right]: a pitch that drifts (a page seen at an angle)
// turns the phase steadily, and the cells follow it.
std::optional<std::array<double, 3>> phaseGrid(const std::vector<double>& profile, int left, int right, double pitch) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const int segment = static_cast<int>(4 * pitch), step = static_cast<int>(2 * pitch);
  std::vector<int> starts;
  for (int from = left; from + segment <= right + 1; from += step) starts.push_back(from);
  if (starts.empty() || starts.back() + segment <= right) starts.push_back(std::max(left, right + 1 - segment));
  std::vector<cv::Point2d> centres;
  int index = 0;
  for (int from : starts) {
    const int to = std::min(right, from + segment - 1);
    double mean = 0;
    for (int x = from; x <= to; ++x) mean += profile[static_cast<std::size_t>(x)];
    mean /= to - from + 1;
    double re = 0, im = 0;
    for (int x = from; x <= to; ++x) {
      const double v = profile[static_cast<std::size_t>(x)] - mean, turn = kTurn * x / pitch;
      re += v * std::cos(turn);
      im += v * std::sin(turn);
    }
    if (re * re + im * im <= 0) continue;
    // The profile peaks on the glyphs: the one nearest the segment's middle.
    double centre = std::atan2(im, re) / kTurn * pitch;
    const double middle = (from + to) / 2.0;
    centre += std::round((middle - centre) / pitch) * pitch;
    if (!centres.empty()) index += static_cast<int>(std::lround((centre - centres.back().y) / pitch));
    centres.emplace_back(index, centre);
  }
  std::array<double, 3> model{};
  if (centres.size() < 3) return std::nullopt;
  if (centres.size() < 6) {
    // Too few for a changing pitch: a straight fit.
    double c0 = 0, c1 = 0;
    if (!fitLine(centres, c0, c1) || c1 <= 0) return std::nullopt;
    return std::array<double, 3>{c0, c1, 0.0};
  }
  if (!fitQuadratic(centres, 0.25 * pitch, model)) return std::nullopt;
  return model;
}

}  // namespace

// The monospaced grid from the column profile of the ink across the line:
// its pitch from how the profile repeats, its phase along the line from the
// profile's local phase, the cells from the run of cells that hold ink, then
// the blanks between the glyphs to place them closely.
std::optional<MrzCellGrid> fitGridToProfile(const std::vector<double>& profile, double capital, double aspect) {
  const auto extent = inkExtent(profile, capital);
  if (!extent) return std::nullopt;
  const auto [left, right] = *extent;
  const double expected = capital * aspect;
  // Soft focus and heavy ink swell the marks the capital height is measured
  // on, and a page seen from the side narrows the pitch: it may be well
  // short of the capital height.
  const auto pitch = dominantPitch(profile, left, right, 0.6 * expected, 1.4 * expected);
  if (!pitch) return std::nullopt;
  const auto phased = phaseGrid(profile, left, right, *pitch);
  if (!phased) return std::nullopt;
  MrzCellGrid grid{*phased, 0};
  const auto cellInk = [&](double i) {
    const double x = gridAt(grid.model, i), half = 0.3 * localPitch(grid.model, i);
    return meanOver(profile, x - half, x + half);
  };
  // Cells with ink, over the extent and a little beyond.
  const int lo = static_cast<int>(std::lround(indexAt(grid.model, left))) - 2;
  const int hi = static_cast<int>(std::lround(indexAt(grid.model, right))) + 2;
  if (hi - lo < 10) return std::nullopt;
  std::vector<double> inks;
  for (int i = lo; i <= hi; ++i) inks.push_back(cellInk(i));
  const double typical = middleOf(std::vector<double>(inks.begin() + 3, inks.end() - 3));
  if (typical <= 0) return std::nullopt;
  const auto inked = [&](int i) { return i >= lo && i <= hi && inks[static_cast<std::size_t>(i - lo)] >= 0.3 * typical; };
  // The run through the middle, over single blank cells (a glyph lost in glare).
  int first = static_cast<int>(std::lround(indexAt(grid.model, (left + right) / 2.0))), last = first;
  while (inked(first - 1) || inked(first - 2)) --first;
  while (inked(last + 1) || inked(last + 2)) ++last;
  if (!inked(first)) ++first;
  if (!inked(last)) --last;
  const int run = last - first + 1;
  int count = 0;
  for (int n : kLineLengths) {
    if (std::abs(run - n) <= 2 && (count == 0 || std::abs(run - n) < std::abs(run - count))) count = n;
  }
  if (count == 0) return std::nullopt;
  // Cells too many: drop the fainter end; too few: take the inkier neighbour.
  const auto inkOf = [&](int i) { return i >= lo && i <= hi ? inks[static_cast<std::size_t>(i - lo)] : 0.0; };
  while (last - first + 1 > count) {
    if (inkOf(first) < inkOf(last)) ++first;
    else --last;
  }
  while (last - first + 1 < count) {
    if (inkOf(first - 1) > inkOf(last + 1)) --first;
    else ++last;
  }
  const auto& m = grid.model;
  grid.model = {gridAt(m, first), localPitch(m, first), m[2]};
  grid.count = count;
  // Every cell of a zone line holds a glyph (the filler included).
  int blank = 0;
  for (int i = 0; i < count; ++i) blank += cellInk(i) < 0.3 * typical;
  if (blank > count / 10) return std::nullopt;
  // The blanks between glyphs place the cells closer where they show.
  const auto fine = smoothed(profile, std::max(1, static_cast<int>(std::lround(0.06 * capital))));
  for (int round = 0; round < 2; ++round) {
    std::vector<cv::Point2d> valleys;
    for (int k = 1; k < grid.count; ++k) {
      const double between = k - 0.5;
      if (const auto x = valleyNear(fine, gridAt(grid.model, between), 0.3 * localPitch(grid.model, between))) {
        valleys.emplace_back(between, *x);
      }
    }
    std::array<double, 3> model{};
    if (static_cast<int>(valleys.size()) < grid.count / 2 || !fitQuadratic(valleys, 0.15 * grid.model[1], model)) break;
    grid.model = model;
  }
  return grid;
}

}  // namespace ardenlume::platform
