#include "platform/mrz_stroke_evidence.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::platform {
namespace {

// The window's pixels from 0 (its darkest ink) to 1 (its paper); empty for
// a flat window.
cv::Mat paperOf(const cv::Mat& window) {
  double lo = 0, hi = 0;
  cv::minMaxLoc(window, &lo, &hi);
  if (hi - lo < 1e-6) return {};
  cv::Mat paper;
  window.convertTo(paper, CV_32F, 1 / (hi - lo), -lo / (hi - lo));
  return paper;
}

// The capital's rows in the window: the cell spans the capital height plus
// the classifier's margin above and below, inside the window's border.
struct Rows {
  int top, foot;
};

Rows capitalRows() {
  constexpr double kMargin = MrzGlyphClassifier::kVerticalMargin;
  constexpr double kCell = MrzGlyphClassifier::kFineHeight;
  constexpr int kBorder = MrzGlyphClassifier::kFineBorder;
  return {kBorder + static_cast<int>(std::lround(kCell * kMargin / (1 + 2 * kMargin))),
          kBorder + static_cast<int>(std::lround(kCell * (1 + kMargin) / (1 + 2 * kMargin)))};
}

// How far a pixel stands beyond half-tone towards the ink, from 0 to 1: a
// blur spread thinly over the paper weighs nothing.
double inkAt(float paper) { return std::max(0.0, 1.0 - 2.0 * paper); }

// Ink per column over the capital's rows.
std::vector<double> inkPerColumn(const cv::Mat& paper, Rows rows) {
  std::vector<double> columns(static_cast<std::size_t>(paper.cols), 0.0);
  for (int y = rows.top; y < rows.foot; ++y) {
    const float* row = paper.ptr<float>(y);
    for (int x = 0; x < paper.cols; ++x) columns[static_cast<std::size_t>(x)] += inkAt(row[x]);
  }
  return columns;
}

// Where the paper between two uprights lies, from -1 to 1: above the bar
// and below it alike in an H (about 0), above the diagonal on the right and
// below it on the left in an N (well above 0).
std::optional<double> paperBetweenUprights(const cv::Mat& paper, Rows rows) {
  const auto columns = inkPerColumn(paper, rows);
  const auto middle = columns.begin() + paper.cols / 2;
  const int left = static_cast<int>(std::max_element(columns.begin(), middle) - columns.begin());
  const int right = static_cast<int>(std::max_element(middle, columns.end()) - columns.begin());
  // The uprights' own edges stay out.
  const int edge = std::max(1, (right - left) / 5);
  if (right - left < 4 * edge) return std::nullopt;
  const double midX = (left + right) / 2.0, midY = (rows.top + rows.foot - 1) / 2.0;
  double nSide = 0, hSide = 0;
  for (int y = rows.top; y < rows.foot; ++y) {
    for (int x = left + edge; x <= right - edge; ++x) {
      if (x == midX || y == midY) continue;
      ((x > midX) == (y < midY) ? nSide : hSide) += paper.at<float>(y, x);
    }
  }
  if (nSide + hSide < 1e-6) return std::nullopt;
  return (nSide - hSide) / (nSide + hSide);
}

// Least-squares slope of the points' second values against their first.
std::optional<double> slopeOf(const std::vector<std::pair<double, double>>& points) {
  if (points.size() < 3) return std::nullopt;
  double mx = 0, my = 0;
  for (const auto& [x, y] : points) {
    mx += x;
    my += y;
  }
  mx /= static_cast<double>(points.size());
  my /= static_cast<double>(points.size());
  double sxx = 0, sxy = 0;
  for (const auto& [x, y] : points) {
    sxx += (x - mx) * (x - mx);
    sxy += (x - mx) * (y - my);
  }
  if (sxx < 1e-9) return std::nullopt;
  return sxy / sxx;
}

// How far the stroke through the middle half of the capital moves across as
// it falls, in window widths per capital height: 0 for the stem of an I,
// well below 0 for the diagonal of a Z.
std::optional<double> driftThroughMiddle(const cv::Mat& paper, Rows rows) {
  const int quarter = (rows.foot - rows.top) / 4;
  std::vector<std::pair<double, double>> centres;
  for (int y = rows.top + quarter; y < rows.foot - quarter; ++y) {
    const float* row = paper.ptr<float>(y);
    double mass = 0, moment = 0;
    for (int x = 0; x < paper.cols; ++x) {
      const double ink = inkAt(row[x]);
      mass += ink;
      moment += ink * x;
    }
    if (mass > 0.5) centres.emplace_back(y, moment / mass);
  }
  const auto slope = slopeOf(centres);
  if (!slope) return std::nullopt;
  return *slope * (rows.foot - rows.top) / paper.cols;
}

// How much squarer the bowl's left corners are than its right ones, from
// -1 to 1: a D's upright meets its top and foot in corners of ink where its
// right side and both sides of an O round off into paper (about 0).
std::optional<double> squareLeftCorners(const cv::Mat& paper, Rows rows) {
  const auto columns = inkPerColumn(paper, rows);
  const double most = *std::max_element(columns.begin(), columns.end());
  if (most <= 0) return std::nullopt;
  int left = 0, right = paper.cols - 1;
  while (left < right && columns[static_cast<std::size_t>(left)] < 0.25 * most) ++left;
  while (right > left && columns[static_cast<std::size_t>(right)] < 0.25 * most) --right;
  const int width = right - left + 1, height = rows.foot - rows.top;
  if (width < 6 || height < 6) return std::nullopt;
  const int cornerWidth = width / 4, cornerHeight = height / 5;
  const auto paperIn = [&](int x0, int y0) {
    double sum = 0;
    for (int y = y0; y < y0 + cornerHeight; ++y) {
      for (int x = x0; x < x0 + cornerWidth; ++x) sum += paper.at<float>(y, x);
    }
    return sum / (cornerWidth * cornerHeight);
  };
  const int rightCorner = right + 1 - cornerWidth, footCorner = rows.foot - cornerHeight;
  const double leftPaper = paperIn(left, rows.top) + paperIn(left, footCorner);
  const double rightPaper = paperIn(rightCorner, rows.top) + paperIn(rightCorner, footCorner);
  if (leftPaper + rightPaper < 1e-6) return std::nullopt;
  return (rightPaper - leftPaper) / (leftPaper + rightPaper);
}

using Measure = std::optional<double> (*)(const cv::Mat&, Rows);

// A measure reads as a glyph only well inside that glyph's range: where
// real prints of either glyph may fall, it reads as neither. Blur pulls an
// N's diagonal towards an H's bar, so an H is named only where its paper
// leans the other way. A D blurred or worn round measures like an O, so
// rounded corners only doubt a D, and square ones name nothing.
struct Reading {
  char glyph;
  double from, to;
  // Only doubts the other glyph's lead: the call is left even, for a check
  // digit to settle or the decoder to refuse.
  bool doubtsOnly = false;
};

struct PairTest {
  char a, b;
  Measure measure;
  std::array<Reading, 2> readings;
};

constexpr Reading kNone{0, 0, -1};
const std::array kPairs = {
    PairTest{'H', 'N', paperBetweenUprights, {Reading{'N', 0.19, 1.0}, Reading{'H', -1.0, -0.09}}},
    PairTest{'I', 'Z', driftThroughMiddle, {Reading{'I', -0.11, 0.12}, Reading{'Z', -1.0, -0.17}}},
    PairTest{'D', 'O', squareLeftCorners, {Reading{'O', -1.0, 0.15, true}, kNone}},
};

std::pair<char, char> bestTwo(const MrzCellScores& cell) {
  std::array<int, kMrzGlyphCount> order{};
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + 2, order.end(), [&](int a, int b) {
    return cell[static_cast<std::size_t>(a)] > cell[static_cast<std::size_t>(b)];
  });
  return {kMrzGlyphs[order[0]], kMrzGlyphs[order[1]]};
}

const PairTest* testFor(const MrzCellScores& cell) {
  const auto [first, second] = bestTwo(cell);
  for (const PairTest& pair : kPairs) {
    if ((first == pair.a && second == pair.b) || (first == pair.b && second == pair.a)) return &pair;
  }
  return nullptr;
}

}  // namespace

bool strokeCanTell(const MrzCellScores& cell) { return testFor(cell) != nullptr; }

MrzCellScores settleByStroke(const MrzCellScores& cell, const cv::Mat& fineWindow, float lead) {
  const PairTest* pair = testFor(cell);
  if (!pair || fineWindow.type() != CV_32F ||
      fineWindow.cols != MrzGlyphClassifier::kFineWidth + 2 * MrzGlyphClassifier::kFineBorder ||
      fineWindow.rows != MrzGlyphClassifier::kFineHeight + 2 * MrzGlyphClassifier::kFineBorder) {
    return cell;
  }
  const cv::Mat paper = paperOf(fineWindow);
  if (paper.empty()) return cell;
  const auto measure = pair->measure(paper, capitalRows());
  if (!measure) return cell;
  const auto says = std::find_if(pair->readings.begin(), pair->readings.end(), [&](const Reading& r) {
    return *measure >= r.from && *measure <= r.to;
  });
  if (says == pair->readings.end()) return cell;
  const auto winner = static_cast<std::size_t>(mrzGlyphIndex(says->glyph));
  const auto loser = static_cast<std::size_t>(mrzGlyphIndex(says->glyph == pair->a ? pair->b : pair->a));
  MrzCellScores out = cell;
  if (says->doubtsOnly) {
    out[loser] = std::min(out[loser], out[winner]);
    return out;
  }
  const float top = std::max(out[winner], out[loser]);
  out[winner] = top;
  out[loser] = std::min(out[loser], top - lead);
  return out;
}

}  // namespace ardenlume::platform
