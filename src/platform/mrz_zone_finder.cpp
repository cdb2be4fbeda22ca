#include "platform/mrz_zone_finder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <opencv2/imgproc.hpp>
#include <utility>

#include "platform/disjoint_sets.hpp"
#include "platform/ink_marks.hpp"
#include "platform/least_squares.hpp"
#include "platform/middle_value.hpp"
#include "platform/mrz_zone_exemplars.hpp"

namespace ardenlume::platform {
namespace {

int odd(double v) { return std::max(1, static_cast<int>(std::lround(v)) | 1); }

// The unit step along a line at the given slant.
cv::Point2d direction(double degrees) {
  const double a = degrees * std::numbers::pi / 180.0;
  return {std::cos(a), std::sin(a)};
}

// Dark-to-light changes along the rows through the line's middle; characters
// give one or more per character, an edge or a rule almost none.
int transitions(const cv::Mat& ink, const cv::RotatedRect& box) {
  const cv::Point2d step = direction(box.angle);
  const double c = step.x, s = step.y;
  int best = 0;
  for (double across : {-0.2, 0.0, 0.2}) {
    int count = 0;
    bool inside = false;
    const double dy = across * box.size.height;
    for (double along = -box.size.width / 2; along <= box.size.width / 2; along += 1.0) {
      const int x = static_cast<int>(std::lround(box.center.x + along * c - dy * s));
      const int y = static_cast<int>(std::lround(box.center.y + along * s + dy * c));
      if (x < 0 || y < 0 || x >= ink.cols || y >= ink.rows) continue;
      const bool on = ink.at<uchar>(y, x) != 0;
      if (on && !inside) ++count;
      inside = on;
    }
    best = std::max(best, count);
  }
  return best;
}

// A column of a mark whose ink reaches past the band the rest keeps to by
// more than this share of the band's height is no part of the line.
constexpr double kStrayBeyondBand = 0.4;

// Below this the black-hat response is paper grain, not print.
constexpr double kFaintestPrint = 12;

// Rises and falls of the print along the line, from the ink summed across
// it: characters blurred or printed so bold that they touch still swing,
// an edge or a rule stays flat.
int swings(const cv::Mat& print, const cv::RotatedRect& box) {
  const int length = static_cast<int>(box.size.width), height = std::max(2, static_cast<int>(box.size.height));
  if (length < 4) return 0;
  cv::Mat toStrip = cv::getRotationMatrix2D(box.center, box.angle, 1.0);
  toStrip.at<double>(0, 2) += length / 2.0 - box.center.x;
  toStrip.at<double>(1, 2) += height / 2.0 - box.center.y;
  cv::Mat strip, profile;
  cv::warpAffine(print, strip, toStrip, cv::Size(length, height), cv::INTER_LINEAR, cv::BORDER_CONSTANT);
  cv::reduce(strip, profile, 0, cv::REDUCE_AVG, CV_32F);
  double low = 0, high = 0;
  cv::minMaxLoc(profile, &low, &high);
  const double mean = cv::mean(profile)[0];
  const double band = std::max(0.15 * (high - low), 0.12 * mean);
  int count = 0;
  bool up = false;
  for (int x = 0; x < profile.cols; ++x) {
    const double v = profile.at<float>(0, x);
    if (!up && v > mean + band) {
      up = true;
      ++count;
    } else if (up && v < mean - band) {
      up = false;
    }
  }
  return count;
}

// The run's outline, longer side along it, turned less than 45 degrees either way.
cv::RotatedRect outline(const std::vector<cv::Point>& points) {
  cv::RotatedRect box = cv::minAreaRect(points);
  if (box.size.width < box.size.height) {
    std::swap(box.size.width, box.size.height);
    box.angle += 90;
  }
  while (box.angle > 45) box.angle -= 180;
  while (box.angle < -45) box.angle += 180;
  return box;
}

// Characters, not a solid bar or an edge: marks along the run and ink that
// leaves gaps, or at least print that swings along it.
bool hasCharacterTexture(const cv::Mat& glyphInk, const cv::Mat& print, const cv::RotatedRect& box, double fill) {
  const double expectedCharacters = box.size.width / box.size.height;
  const bool marks = transitions(glyphInk, box) >= 0.45 * expectedCharacters && fill <= 0.8;
  return marks || swings(print, box) >= 0.5 * expectedCharacters;
}

// A run of print: a whole line, or a piece of one that faint, thin or
// blurred characters broke off.
struct Run {
  std::size_t mark = 0;
  cv::RotatedRect box;
  // Whether it has the texture of characters, once asked.
  std::optional<bool> printed;
};

// Whether `b` carries on the line of `a` after a gap of up to about four
// characters, as glare or faint print leaves: it lies along the longer
// run's direction, level with it, and is about as tall.
bool continues(const Run& a, const Run& b) {
  const Run& along = a.box.size.width >= b.box.size.width ? a : b;
  const double h = (a.box.size.height + b.box.size.height) / 2;
  if (std::max(a.box.size.height, b.box.size.height) > 1.6 * std::min(a.box.size.height, b.box.size.height)) return false;
  const cv::Point2d d = direction(along.box.angle);
  const cv::Point2d between(b.box.center.x - a.box.center.x, b.box.center.y - a.box.center.y);
  if (std::abs(between.x * d.y - between.y * d.x) > 0.4 * h) return false;
  const double gap = std::abs(between.x * d.x + between.y * d.y) - (a.box.size.width + b.box.size.width) / 2;
  return gap > -0.5 * h && gap < 5.0 * h;
}

// Per mark, the columns where its ink reaches well above or below the band
// the rest of it keeps to: a page's edge or a rule just past a line's end,
// joined to the line by the closing. Left in, they make the line's box as
// tall as the edge, and a line so boxed stacks with no other. The band
// follows the mark's slant; a filler stands lower than a capital, well
// within the allowance.
std::vector<std::vector<char>> strayColumns(const InkMarks& marks, const std::vector<char>& looked) {
  std::vector<std::vector<int>> tops(marks.marks.size()), feet(marks.marks.size());
  for (std::size_t i = 0; i < marks.marks.size(); ++i) {
    if (!looked[i]) continue;
    tops[i].assign(static_cast<std::size_t>(marks.marks[i].bounds.width), std::numeric_limits<int>::max());
    feet[i].assign(static_cast<std::size_t>(marks.marks[i].bounds.width), std::numeric_limits<int>::min());
  }
  for (const auto& piece : marks.runs) {
    if (!looked[piece.mark]) continue;
    const int x0 = marks.marks[piece.mark].bounds.x;
    for (int x = piece.first; x <= piece.last; ++x) {
      const auto k = static_cast<std::size_t>(x - x0);
      tops[piece.mark][k] = std::min(tops[piece.mark][k], piece.y);
      feet[piece.mark][k] = std::max(feet[piece.mark][k], piece.y);
    }
  }
  std::vector<std::vector<char>> out(marks.marks.size());
  for (std::size_t i = 0; i < marks.marks.size(); ++i) {
    if (!looked[i]) continue;
    // The band's middle along the mark, fitted by least squares.
    std::vector<cv::Point2d> middles;
    for (std::size_t k = 0; k < tops[i].size(); ++k) {
      if (feet[i][k] >= tops[i][k]) middles.emplace_back(static_cast<double>(k), (tops[i][k] + feet[i][k]) / 2.0);
    }
    double base = 0, slope = 0;
    if (middles.size() < 8 || !fitLine(middles, base, slope)) continue;
    std::vector<double> above, below;
    for (const auto& m : middles) {
      const auto k = static_cast<std::size_t>(m.x);
      const double middle = base + slope * m.x;
      above.push_back(middle - tops[i][k]);
      below.push_back(feet[i][k] - middle);
    }
    const double up = middleOf(above), down = middleOf(below);
    const double allowed = std::max(2.0, kStrayBeyondBand * (up + down + 1));
    out[i].assign(tops[i].size(), 0);
    for (std::size_t j = 0; j < middles.size(); ++j) {
      out[i][static_cast<std::size_t>(middles[j].x)] = above[j] > up + allowed || below[j] > down + allowed ? 1 : 0;
    }
  }
  return out;
}

// Long thin runs of marks in one binarisation of the half-size view, in its pixels.
std::vector<MrzLineCandidate> linesIn(const cv::Mat& ink, const cv::Mat& print, double W) {
  std::vector<MrzLineCandidate> out;
  // Upright runs taller than any character are page edges and the dark strip
  // beyond them; left in, they join every line they touch.
  cv::Mat upright;
  cv::morphologyEx(ink, upright, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, odd(0.05 * W))));
  const cv::Mat glyphInk = ink - upright;
  // Characters joined into lines; hairlines (edges, rules) opened away.
  cv::Mat joined;
  cv::morphologyEx(glyphInk, joined, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(odd(0.03 * W), 1)));
  cv::morphologyEx(joined, joined, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(1, 3)));
  const InkMarks marks = inkMarks(joined);
  // The ends of every row of every run long enough to be a piece of a line:
  // they have the outline of all its pixels.
  std::vector<std::vector<cv::Point>> pointsOf(marks.marks.size());
  std::vector<char> longEnough(marks.marks.size(), 0);
  for (std::size_t i = 0; i < marks.marks.size(); ++i) {
    longEnough[i] = marks.marks[i].bounds.width >= 0.04 * W && marks.marks[i].area >= 10;
  }
  const auto stray = strayColumns(marks, longEnough);
  for (const auto& piece : marks.runs) {
    if (!longEnough[piece.mark]) continue;
    // Only what lies in the mark's band.
    const auto& strays = stray[piece.mark];
    const int x0 = marks.marks[piece.mark].bounds.x;
    const auto isStray = [&](int x) { return !strays.empty() && strays[static_cast<std::size_t>(x - x0)] != 0; };
    int first = piece.first, last = piece.last;
    while (first <= last && isStray(first)) ++first;
    while (last >= first && isStray(last)) --last;
    if (first > last) continue;
    auto& points = pointsOf[piece.mark];
    if (points.empty() || points.back().y != piece.y) {
      points.emplace_back(first, piece.y);
      points.emplace_back(last, piece.y);
    } else {
      points.back().x = last;
    }
  }
  // Runs of a few characters or more, level enough, as tall as print.
  std::vector<Run> runs;
  for (std::size_t i = 0; i < marks.marks.size(); ++i) {
    if (!longEnough[i]) continue;
    const cv::RotatedRect box = outline(pointsOf[i]);
    if (std::abs(box.angle) > 30 || box.size.height < 2.5 || box.size.width < 2 * box.size.height ||
        box.size.height > 0.08 * W) {
      continue;
    }
    runs.push_back({i, box, std::nullopt});
  }
  // The texture is looked at only for runs that may make a line.
  const auto printed = [&](Run& run) {
    if (!run.printed) {
      int glyphPixels = 0;
      for (const auto& piece : marks.runs) {
        if (piece.mark != run.mark) continue;
        glyphPixels += cv::countNonZero(glyphInk.row(piece.y).colRange(piece.first, piece.last + 1));
      }
      const double fill = glyphPixels / static_cast<double>(marks.marks[run.mark].area);
      run.printed = hasCharacterTexture(glyphInk, print, run.box, fill);
    }
    return *run.printed;
  };
  // Pieces of one line joined up again.
  std::vector<std::size_t> parent(runs.size());
  for (std::size_t r = 0; r < runs.size(); ++r) parent[r] = r;
  for (std::size_t a = 0; a < runs.size(); ++a) {
    for (std::size_t b = a + 1; b < runs.size(); ++b) {
      if (continues(runs[a], runs[b]) && printed(runs[a]) && printed(runs[b])) parent[rootOf(parent, a)] = rootOf(parent, b);
    }
  }
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (rootOf(parent, r) != r) continue;
    std::vector<cv::Point> points;
    cv::RotatedRect box = runs[r].box;
    std::size_t pieces = 0;
    for (std::size_t other = 0; other < runs.size(); ++other) {
      if (rootOf(parent, other) != r) continue;
      const auto& more = pointsOf[runs[other].mark];
      points.insert(points.end(), more.begin(), more.end());
      ++pieces;
    }
    if (cv::boundingRect(points).width < 0.3 * W) continue;
    if (pieces > 1) box = outline(points);
    if (std::abs(box.angle) > 30 || box.size.width < 6 * box.size.height || box.size.height > 0.08 * W) continue;
    if (pieces == 1 && !printed(runs[r])) continue;
    MrzLineCandidate line;
    line.centre = box.center;
    line.length = box.size.width;
    line.height = box.size.height;
    line.angleDegrees = box.angle;
    out.push_back(line);
  }
  return out;
}

// Whether `b` lies where the line after `a` in a zone would: as tall, as
// level, and a line's spacing lower.
bool stacked(const MrzLineCandidate& a, const MrzLineCandidate& b) {
  const double h = (a.height + b.height) / 2;
  if (std::abs(a.height / b.height - 1) > 0.45) return false;
  if (std::abs(a.angleDegrees - b.angleDegrees) > 4) return false;
  const double gap = b.centre.y - a.centre.y;
  return gap >= 1.0 * h && gap <= 3.0 * h;
}

bool compatible(const MrzLineCandidate& a, const MrzLineCandidate& b) {
  if (!stacked(a, b)) return false;
  if (std::abs(a.length / b.length - 1) > 0.15) return false;
  // Lines of a zone start under one another.
  const double h = (a.height + b.height) / 2;
  const double startA = a.centre.x - a.length / 2, startB = b.centre.x - b.length / 2;
  return std::abs(startA - startB) < 2.5 * h;
}

// The lines of a zone are equally long. A line stacked on a longer one and
// lying within its ends lost characters at an end to glare, blur or faint
// print: it is given the longer one's ends, so that the two match again.
std::vector<MrzLineCandidate> withLostEndsRestored(const std::vector<MrzLineCandidate>& lines) {
  auto out = lines;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const MrzLineCandidate& line = lines[i];
    const MrzLineCandidate* longest = nullptr;
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const MrzLineCandidate& other = lines[j];
      if (j == i || !(j < i ? stacked(other, line) : stacked(line, other))) continue;
      if (other.length < line.length + 2 * line.height || other.length > 2.5 * line.length) continue;
      if (longest && longest->length >= other.length) continue;
      longest = &other;
    }
    if (!longest) continue;
    const cv::Point2d d = direction(longest->angleDegrees);
    const auto along = [&](const cv::Point2f& p) { return p.x * d.x + p.y * d.y; };
    const double start = along(longest->centre) - longest->length / 2, end = along(longest->centre) + longest->length / 2;
    const double slack = line.height;
    if (along(line.centre) - line.length / 2 < start - slack || along(line.centre) + line.length / 2 > end + slack) continue;
    const double shift = (start + end) / 2 - along(line.centre);
    out[i].centre += cv::Point2f(static_cast<float>(shift * d.x), static_cast<float>(shift * d.y));
    out[i].length = longest->length;
  }
  return out;
}

}  // namespace

MrzLineReadings::MrzLineReadings(cv::Mat grey, const MrzGlyphClassifier& classifier)
    : grey_(std::move(grey)), classifier_(classifier) {}

const std::optional<MrzLineRead>& MrzLineReadings::of(const MrzLineCandidate& line) {
  const auto same = [&](const auto& taken) {
    const MrzLineCandidate& other = taken.first;
    return other.centre == line.centre && other.length == line.length && other.height == line.height &&
           other.angleDegrees == line.angleDegrees;
  };
  if (const auto it = std::find_if(taken_.begin(), taken_.end(), same); it != taken_.end()) return it->second;
  return taken_.emplace_back(line, readMrzLine(grey_, line, classifier_)).second;
}

std::vector<MrzLineCandidate> findMrzLineCandidates(const cv::Mat& grey) {
  std::vector<MrzLineCandidate> out;
  if (grey.empty() || grey.type() != CV_8UC1) return out;
  const double factor = grey.cols > 480 ? 0.5 : 1.0;
  cv::Mat small;
  if (factor < 1) cv::resize(grey, small, cv::Size(), factor, factor, cv::INTER_AREA);
  else small = grey;
  const double W = small.cols;
  // Dark marks narrower and lower than the kernel: print, whatever the light.
  cv::Mat print;
  cv::morphologyEx(small, print, cv::MORPH_BLACKHAT,
                   cv::getStructuringElement(cv::MORPH_RECT, cv::Size(odd(0.06 * W), odd(0.045 * W))));
  // One threshold for the whole picture drops faint or thin print next to a
  // dark photo; one against the strongest print nearby keeps it. Lines found
  // either way are candidates.
  cv::Mat globalInk;
  cv::threshold(print, globalInk, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  cv::Mat nearby;
  cv::dilate(print, nearby, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(odd(0.12 * W), odd(0.05 * W))));
  cv::max(nearby, kFaintestPrint, nearby);
  cv::Mat localInk;
  cv::compare(print, nearby * 0.4, localInk, cv::CMP_GT);
  out = linesIn(globalInk | localInk, print, W);
  for (auto& line : out) {
    line.centre *= static_cast<float>(1 / factor);
    // The run's outline hugs the characters only roughly at half size.
    line.length = static_cast<float>(line.length / factor);
    line.height = static_cast<float>(line.height / factor);
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.centre.y < b.centre.y; });
  return out;
}

std::optional<MrzZone> findMrzZone(const cv::Mat& grey, const MrzGlyphClassifier& classifier,
                                   const MrzZoneBudget& budget) {
  MrzLineReadings readings(grey, classifier);
  return findMrzZone(readings, budget);
}

std::optional<MrzZone> findMrzZone(MrzLineReadings& readings, const MrzZoneBudget& budget) {
  const auto lines = withLostEndsRestored(findMrzLineCandidates(readings.picture()));
  // Groups of consecutive matching lines: three-line zones first (a third
  // line that is not part of a two-line zone fails to read as one), then
  // pairs, the longest and lowest first.
  std::vector<std::vector<std::size_t>> groups;
  std::vector<std::vector<std::size_t>> pairs;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      if (!compatible(lines[i], lines[j])) continue;
      pairs.push_back({i, j});
      // Three-line zones have the shortest lines: about 30 characters,
      // each about as wide as it is tall.
      if (lines[i].length > 38 * lines[i].height) continue;
      for (std::size_t k = j + 1; k < lines.size(); ++k) {
        if (compatible(lines[j], lines[k])) groups.push_back({i, j, k});
      }
    }
  }
  std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) {
    // A zone's lines follow one another.
    const bool nextA = a[1] == a[0] + 1, nextB = b[1] == b[0] + 1;
    if (nextA != nextB) return nextA;
    const double la = lines[a[0]].length + lines[a[1]].length, lb = lines[b[0]].length + lines[b[1]].length;
    if (std::abs(la - lb) > 0.05 * std::max(la, lb)) return la > lb;
    return lines[a[1]].centre.y > lines[b[1]].centre.y;
  });
  groups.insert(groups.end(), pairs.begin(), pairs.end());
  if (groups.empty()) return std::nullopt;
  if (budget.locateOnly && groups.front().size() == lines.size()) {
    MrzZone zone;
    for (std::size_t index : groups.front()) zone.lines.push_back(lines[index]);
    return zone;
  }

  // A line read before this search still costs its reading here, so that
  // the search looks at the same groups either way.
  std::vector<char> charged(lines.size(), 0);
  int left = budget.lineReads;
  std::optional<MrzZone> fallback;
  bool fallbackRead = false;
  for (const auto& group : groups) {
    std::vector<MrzLineRead> reads;
    bool complete = true;
    for (std::size_t n = 0; n < group.size(); ++n) {
      const std::size_t index = group[n];
      if (!charged[index]) {
        if (left-- <= 0) break;
        charged[index] = 1;
      }
      // Once the lines before it rule out a decode, whether a group's last
      // line reads tells only which group to fall back on (an earlier line's
      // reading also decides whether the lines after it are charged).
      if (budget.textOnly && n + 1 == group.size() && mrzZoneRuledOut(reads, group.size(), budget.decoder)) {
        complete = false;
        break;
      }
      const auto& read = readings.of(lines[index]);
      if (!read) {
        complete = false;
        break;
      }
      reads.push_back(*read);
    }
    if (left < 0) break;
    MrzZone zone;
    for (std::size_t index : group) zone.lines.push_back(lines[index]);
    if (complete) {
      zone.text = decodeMrzZone(reads, budget.decoder);
      if (zone.text) return zone;
    }
    // Three matching lines are a zone more surely than two of them; among
    // groups of one size, one whose lines all read makes the better fallback.
    if (!fallback || (complete && !fallbackRead && zone.lines.size() == fallback->lines.size())) {
      fallback = zone;
      fallbackRead = complete;
    }
  }
  return fallback;
}

MrzZone readMrzZone(const cv::Mat& grey, std::vector<MrzLineCandidate> lines, const MrzGlyphClassifier& classifier,
                    const MrzDecoderSettings& decoder) {
  MrzLineReadings readings(grey, classifier);
  return readMrzZone(readings, std::move(lines), decoder);
}

MrzZone readMrzZone(MrzLineReadings& readings, std::vector<MrzLineCandidate> lines, const MrzDecoderSettings& decoder) {
  MrzZone zone;
  zone.lines = std::move(lines);
  std::vector<MrzLineRead> reads;
  for (const auto& line : zone.lines) {
    if (mrzZoneRuledOut(reads, zone.lines.size(), decoder)) return zone;
    const auto& read = readings.of(line);
    if (!read) return zone;
    reads.push_back(*read);
  }
  zone.text = decodeMrzZone(reads, decoder);
  return zone;
}

}  // namespace ardenlume::platform
