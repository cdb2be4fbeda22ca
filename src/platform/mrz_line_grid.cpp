#include "platform/mrz_line_grid.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <opencv2/imgproc.hpp>

namespace ardenlume::platform {
namespace {

constexpr double kDegrees = 3.14159265358979323846 / 180.0;
// Capital height the line is resampled to.
constexpr double kWorkingHeight = 22.0;
constexpr std::array<int, 3> kLineLengths = {30, 36, 44};
// Most a glyph loses for a mark of the wrong height, and the height change
// (as a log) that costs it all.
constexpr double kHeightEvidence = 0.04;
constexpr double kHeightTolerance = 0.045;

struct Blob {
  double cx, top, bottom, left, right;
  [[nodiscard]] double height() const { return bottom - top; }
  [[nodiscard]] double width() const { return right - left; }
};

// y = c0 + c1 x by least squares; false with fewer than two distinct x.
bool fitLine(const std::vector<cv::Point2d>& points, double& c0, double& c1) {
  const double n = static_cast<double>(points.size());
  if (points.size() < 2) return false;
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const auto& p : points) {
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    sxy += p.x * p.y;
  }
  const double det = n * sxx - sx * sx;
  if (std::abs(det) < 1e-9) return false;
  c1 = (n * sxy - sx * sy) / det;
  c0 = (sy - c1 * sx) / n;
  return true;
}

// Least squares with one pass of outlier removal.
bool fitRobust(std::vector<cv::Point2d> points, double tolerance, double& c0, double& c1) {
  if (!fitLine(points, c0, c1)) return false;
  std::erase_if(points, [&](const cv::Point2d& p) { return std::abs(p.y - (c0 + c1 * p.x)) > tolerance; });
  return fitLine(points, c0, c1);
}

// x = a + b i + c i^2 through (index, centre) pairs.
bool fitGrid(const std::vector<std::pair<int, double>>& cells, std::array<double, 3>& model) {
  if (cells.size() < 6) return false;
  cv::Mat A(static_cast<int>(cells.size()), 3, CV_64F), y(static_cast<int>(cells.size()), 1, CV_64F);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const double i = cells[k].first;
    A.at<double>(static_cast<int>(k), 0) = 1;
    A.at<double>(static_cast<int>(k), 1) = i;
    A.at<double>(static_cast<int>(k), 2) = i * i;
    y.at<double>(static_cast<int>(k)) = cells[k].second;
  }
  cv::Mat x;
  if (!cv::solve(A, y, x, cv::DECOMP_SVD)) return false;
  model = {x.at<double>(0), x.at<double>(1), x.at<double>(2)};
  return model[1] > 0;
}

double gridAt(const std::array<double, 3>& m, double i) { return m[0] + m[1] * i + m[2] * i * i; }

// The base line and the capital height along the line from marks read once:
// each mark's height over its glyph's own height. OCR-B's digits stand taller
// than its capitals, so a top line fitted through the marks alone follows
// whichever the line holds more of and cuts digits as letters or letters as
// digits.
struct LineFrame {
  double base0, base1, capital0, capital1;
};

std::optional<LineFrame> lineFrame(const std::vector<std::pair<Blob, int>>& marks, const MrzGlyphClassifier& classifier,
                                   double capital) {
  std::vector<cv::Point2d> capitals, bases;
  for (const auto& [mark, glyph] : marks) {
    // The filler stands above the base line and its height is hard to measure.
    if (glyph == kMrzGlyphCount - 1) continue;
    capitals.emplace_back(mark.cx, mark.height() / classifier.glyphHeightRatios()[static_cast<std::size_t>(glyph)]);
    bases.emplace_back(mark.cx, mark.bottom);
  }
  if (capitals.size() < 6) return std::nullopt;
  LineFrame frame{};
  if (!fitRobust(capitals, 0.06 * capital, frame.capital0, frame.capital1)) return std::nullopt;
  if (!fitRobust(bases, 0.1 * capital, frame.base0, frame.base1)) return std::nullopt;
  return frame;
}

// The comparison window of one cell, sampled straight from the level strip.
cv::Mat cellWindow(const cv::Mat& stripF, double x, double cellPitch, double top, double bottom,
                   const MrzGlyphClassifier& classifier) {
  constexpr int kWindowWidth = MrzGlyphClassifier::kWidth + 2, kWindowHeight = MrzGlyphClassifier::kHeight + 2;
  const double capitalHere = std::max(2.0, bottom - top);
  // Cut by the capital height: printers keep the glyphs' shape but not
  // always their size against the pitch.
  const double cellWidth = std::min(cellPitch, capitalHere * classifier.cellAspect());
  const double windowWidth = cellWidth * kWindowWidth / MrzGlyphClassifier::kWidth;
  const double windowHeight =
      capitalHere * (1 + 2 * MrzGlyphClassifier::kVerticalMargin) * kWindowHeight / MrzGlyphClassifier::kHeight;
  const double sx = windowWidth / kWindowWidth, sy = windowHeight / kWindowHeight;
  const cv::Matx23d toStrip(sx, 0, x - windowWidth / 2 + sx / 2 - 0.5, 0, sy,
                            (top + bottom) / 2 - windowHeight / 2 + sy / 2 - 0.5);
  cv::Mat window;
  cv::warpAffine(stripF, window, cv::Mat(toStrip), cv::Size(kWindowWidth, kWindowHeight),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  return window;
}

}  // namespace

std::optional<MrzLineRead> readMrzLine(const cv::Mat& grey, const MrzLineCandidate& line,
                                       const MrzGlyphClassifier& classifier) {
  if (grey.empty() || grey.type() != CV_8UC1 || line.height < 3 || line.length < 10 * line.height / 2) {
    return std::nullopt;
  }
  // ---- cut the line level ----
  const double scale = std::clamp(kWorkingHeight / line.height, 0.25, 4.0);
  const double pad = 1.0 * line.height;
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
  cv::Mat ink;
  cv::morphologyEx(strip, ink, cv::MORPH_BLACKHAT,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(static_cast<int>(h * 0.9) | 1,
                                                                      static_cast<int>(h * 1.4) | 1)));
  cv::threshold(ink, ink, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  std::vector<Blob> blobs;
  const double middle = height / 2.0;
  for (int i = 1; i < count; ++i) {
    const double x = stats.at<int>(i, cv::CC_STAT_LEFT), y = stats.at<int>(i, cv::CC_STAT_TOP);
    const double w = stats.at<int>(i, cv::CC_STAT_WIDTH), bh = stats.at<int>(i, cv::CC_STAT_HEIGHT);
    if (bh < 0.3 * h || bh > 1.8 * h || w > 2.5 * h) continue;
    if (std::abs(y + bh / 2 - middle) > 0.9 * h) continue;
    blobs.push_back({x + w / 2, y, y + bh, x, x + w});
  }
  if (blobs.size() < 8) return std::nullopt;

  // ---- the capital line and the base line, each allowed a slope ----
  std::vector<double> heights;
  for (const Blob& b : blobs) heights.push_back(b.height());
  std::sort(heights.begin(), heights.end());
  const double capital = heights[heights.size() * 3 / 4];
  std::vector<cv::Point2d> tops, bottoms;
  for (const Blob& b : blobs) {
    if (b.height() < 0.78 * capital || b.height() > 1.3 * capital) continue;
    tops.emplace_back(b.cx, b.top);
    bottoms.emplace_back(b.cx, b.bottom);
  }
  if (tops.size() < 4) return std::nullopt;
  double t0 = 0, t1 = 0, b0 = 0, b1 = 0;
  if (!fitRobust(tops, 0.2 * capital, t0, t1) || !fitRobust(bottoms, 0.2 * capital, b0, b1)) return std::nullopt;

  // ---- the grid ----
  std::vector<Blob> glyphs;
  for (const Blob& b : blobs) {
    if (b.height() < 0.4 * capital || b.width() > 1.25 * capital) continue;
    const double mid = (b.top + b.bottom) / 2;
    if (mid < t0 + t1 * b.cx - 0.1 * capital || mid > b0 + b1 * b.cx + 0.1 * capital) continue;
    glyphs.push_back(b);
  }
  if (glyphs.size() < 10) return std::nullopt;
  std::sort(glyphs.begin(), glyphs.end(), [](const Blob& a, const Blob& b) { return a.cx < b.cx; });
  std::vector<double> gaps;
  for (std::size_t i = 1; i < glyphs.size(); ++i) gaps.push_back(glyphs[i].cx - glyphs[i - 1].cx);
  std::vector<double> sorted = gaps;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() / 2), sorted.end());
  double pitch = sorted[sorted.size() / 2];
  if (pitch < 0.5 * capital) return std::nullopt;
  // Marks beyond a wide gap at either end are not part of the line.
  while (glyphs.size() > 10 && glyphs[1].cx - glyphs[0].cx > 2.6 * pitch) glyphs.erase(glyphs.begin());
  while (glyphs.size() > 10 && glyphs.back().cx - glyphs[glyphs.size() - 2].cx > 2.6 * pitch) glyphs.pop_back();

  // Walk along the line with the local pitch, then fit a pitch that changes
  // steadily and assign again.
  std::vector<std::pair<int, double>> cells{{0, glyphs[0].cx}};
  double local = pitch;
  for (std::size_t k = 1; k < glyphs.size(); ++k) {
    const double step = glyphs[k].cx - cells.back().second;
    const int skip = static_cast<int>(std::lround(step / local));
    if (skip < 1) continue;
    cells.emplace_back(cells.back().first + skip, glyphs[k].cx);
    if (skip == 1) local = 0.8 * local + 0.2 * step;
  }
  std::array<double, 3> model{};
  std::map<int, Blob> marks;
  for (int round = 0; round < 2; ++round) {
    if (!fitGrid(cells, model)) return std::nullopt;
    cells.clear();
    marks.clear();
    int previous = -1;
    for (const Blob& g : glyphs) {
      // The nearest index under the model (pitch changes slowly: local inversion).
      double i = (g.cx - model[0]) / model[1];
      for (int step = 0; step < 3; ++step) i -= (gridAt(model, i) - g.cx) / (model[1] + 2 * model[2] * i);
      const int index = static_cast<int>(std::lround(i));
      if (index <= previous || std::abs(gridAt(model, index) - g.cx) > 0.35 * model[1]) continue;
      cells.emplace_back(index, g.cx);
      marks[index] = g;
      previous = index;
    }
  }
  if (cells.size() < 10) return std::nullopt;
  const int first = cells.front().first, last = cells.back().first;
  const int span = last - first + 1;
  const auto fits = std::find(kLineLengths.begin(), kLineLengths.end(), span);
  if (fits == kLineLengths.end()) return std::nullopt;
  // Most cells must carry a mark of their own.
  if (static_cast<double>(cells.size()) < 0.8 * span) return std::nullopt;

  // ---- score every cell ----
  cv::Mat stripF;
  strip.convertTo(stripF, CV_32F);
  // The windows are sampled down about 1.6 times: a light blur stands in for
  // averaging.
  cv::GaussianBlur(stripF, stripF, cv::Size(0, 0), 0.7);
  const auto classifyCells = [&] {
    std::vector<cv::Mat> windows;
    for (int i = first; i <= last; ++i) {
      windows.push_back(cellWindow(stripF, gridAt(model, i), model[1] + 2 * model[2] * i, t0 + t1 * gridAt(model, i),
                                   b0 + b1 * gridAt(model, i), classifier));
    }
    return classifier.classify(windows);
  };
  MrzLineRead out;
  out.cellCount = span;
  out.cells = classifyCells();
  // With each mark's glyph known roughly, the capital height is measured
  // on the marks' own heights and the cells are cut and compared again.
  std::vector<std::pair<Blob, int>> read;
  for (const auto& [i, mark] : marks) {
    const auto& cell = out.cells[static_cast<std::size_t>(i - first)];
    read.emplace_back(mark, static_cast<int>(std::max_element(cell.begin(), cell.end()) - cell.begin()));
  }
  if (const auto frame = lineFrame(read, classifier, capital)) {
    b0 = frame->base0;
    b1 = frame->base1;
    t0 = b0 - frame->capital0;
    t1 = b1 - frame->capital1;
    out.cells = classifyCells();
  }
  // Digits stand taller than capitals: a mark's height against the capital
  // line tells apart glyphs whose shapes hardly differ (0 and O, 8 and B).
  const auto& expected = classifier.glyphHeightRatios();
  for (const auto& [i, mark] : marks) {
    const double x = gridAt(model, i);
    const double capitalHere = std::max(2.0, (b0 + b1 * x) - (t0 + t1 * x));
    const double q = std::log(mark.height() / capitalHere);
    auto& cell = out.cells[static_cast<std::size_t>(i - first)];
    for (std::size_t g = 0; g < cell.size(); ++g) {
      const double off = (q - std::log(expected[g])) / kHeightTolerance;
      cell[g] -= static_cast<float>(kHeightEvidence * std::min(1.0, off * off));
    }
  }
  return out;
}

}  // namespace ardenlume::platform
