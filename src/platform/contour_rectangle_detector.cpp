#include "platform/contour_rectangle_detector.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

// Larger frames are searched at this size: the line fit recovers the precision.
constexpr double kWorkingSize = 1024.0;

using Corners = std::array<cv::Point2d, 4>;

struct Candidate {
  Corners corners;  // top left, top right, bottom right, bottom left; working pixels
  double confidence = 0;
  double perimeter = 0;
};

double distance(cv::Point2d a, cv::Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

double distanceToSegment(cv::Point2d p, cv::Point2d a, cv::Point2d b) {
  const cv::Point2d ab = b - a;
  const double lengthSquared = ab.dot(ab);
  const double t = lengthSquared > 0 ? std::clamp((p - a).dot(ab) / lengthSquared, 0.0, 1.0) : 0.0;
  return distance(p, a + t * ab);
}

// Names the corners by position: the two upper points (smaller y) are the top
// ones, the left of each pair has the smaller x.
Corners named(std::vector<cv::Point2d> points) {
  std::stable_sort(points.begin(), points.end(), [](auto a, auto b) { return a.y < b.y; });
  const auto ordered = [](cv::Point2d a, cv::Point2d b) { return a.x <= b.x ? std::pair{a, b} : std::pair{b, a}; };
  const auto [topLeft, topRight] = ordered(points[0], points[1]);
  const auto [bottomLeft, bottomRight] = ordered(points[2], points[3]);
  return {topLeft, topRight, bottomRight, bottomLeft};
}

std::optional<cv::Point2d> intersection(const cv::Vec4f& a, const cv::Vec4f& b) {
  const cv::Point2d da(a[0], a[1]), pa(a[2], a[3]), db(b[0], b[1]), pb(b[2], b[3]);
  const double cross = da.x * db.y - da.y * db.x;
  if (std::abs(cross) < 1e-6) return std::nullopt;
  const cv::Point2d diff = pb - pa;
  const double t = (diff.x * db.y - diff.y * db.x) / cross;
  return pa + t * da;
}

// The line through the edge pixels lying within `band` of the segment a-b,
// away from its ends (document corners may be rounded).
std::optional<cv::Vec4f> fittedSide(cv::Point2d a, cv::Point2d b, double band,
                                    const std::vector<cv::Point>& edgePixels) {
  const double length = distance(a, b);
  const cv::Point2d dir = (b - a) * (1.0 / length);
  std::vector<cv::Point2f> near;
  for (const cv::Point& p : edgePixels) {
    const cv::Point2d d = cv::Point2d(p) - a;
    const double along = d.dot(dir);
    const double across = std::abs(d.x * dir.y - d.y * dir.x);
    if (across <= band && along > 0.12 * length && along < 0.88 * length) near.emplace_back(p);
  }
  if (near.size() < std::max<std::size_t>(10, static_cast<std::size_t>(0.3 * length))) return std::nullopt;
  cv::Vec4f line;
  cv::fitLine(near, line, cv::DIST_HUBER, 0, 0.01, 0.01);
  return line;
}

// Straightens each side: a first line fit to the outline's own contour in a
// wide band around the rough side (print near the border stays out), then a
// fit to the edge pixels in a narrow band around that line; neighbouring sides
// are intersected.
Corners refined(const Corners& rough, const std::vector<cv::Point>& contour, const std::vector<cv::Point>& edgePixels) {
  std::array<cv::Vec4f, 4> lines;
  for (std::size_t i = 0; i < 4; ++i) {
    const cv::Point2d a = rough[i], b = rough[(i + 1) % 4];
    const auto wide = fittedSide(a, b, std::max(4.0, 0.03 * distance(a, b)), contour);
    if (!wide) return rough;
    // The rough ends projected onto the first fit.
    const cv::Point2d dir((*wide)[0], (*wide)[1]), origin((*wide)[2], (*wide)[3]);
    const auto onLine = [&](cv::Point2d p) { return origin + dir * (p - origin).dot(dir); };
    const auto narrow = fittedSide(onLine(a), onLine(b), 2.0, edgePixels);
    lines[i] = narrow ? *narrow : *wide;
  }
  Corners out;
  for (std::size_t i = 0; i < 4; ++i) {
    const auto corner = intersection(lines[(i + 3) % 4], lines[i]);
    if (!corner || distance(*corner, rough[i]) > 0.1 * distance(rough[i], rough[(i + 1) % 4])) return rough;
    out[i] = *corner;
  }
  return out;
}

double onOutlineShare(const std::vector<cv::Point>& contour, const Corners& c, double tolerance) {
  if (contour.empty()) return 0;
  std::size_t on = 0;
  for (const cv::Point& p : contour) {
    double best = distanceToSegment(p, c[0], c[1]);
    for (std::size_t i = 1; i < 4; ++i) best = std::min(best, distanceToSegment(p, c[i], c[(i + 1) % 4]));
    if (best <= tolerance) ++on;
  }
  return static_cast<double>(on) / static_cast<double>(contour.size());
}

bool similar(const Corners& a, const Corners& b, double tolerance) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (distance(a[i], b[i]) > tolerance) return false;
  }
  return true;
}

// Edges of every colour channel: a document border may differ from the
// background in hue more than in brightness.
cv::Mat edgeMap(const cv::Mat& image) {
  std::vector<cv::Mat> channels;
  cv::split(image, channels);
  if (channels.size() == 4) channels.pop_back();
  cv::Mat edges = cv::Mat::zeros(image.size(), CV_8UC1);
  for (const cv::Mat& channel : channels) {
    cv::Mat blurred, binary, channelEdges;
    cv::GaussianBlur(channel, blurred, cv::Size(5, 5), 0);
    const double otsu = cv::threshold(blurred, binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::Canny(blurred, channelEdges, std::max(10.0, otsu * 0.5), std::max(20.0, otsu));
    edges |= channelEdges;
  }
  return edges;
}

std::vector<Candidate> candidates(const cv::Mat& image, const RectangleDetectionSettings& settings) {
  const cv::Mat edges = edgeMap(image);
  std::vector<cv::Point> edgePixels;
  cv::findNonZero(edges, edgePixels);
  cv::Mat joined;
  cv::dilate(edges, joined, cv::Mat());
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(joined, contours, cv::RETR_LIST, cv::CHAIN_APPROX_NONE);

  const double shorterSide = std::min(image.cols, image.rows);
  std::vector<Candidate> found;
  for (const auto& contour : contours) {
    if (contour.size() < 40) continue;
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    std::vector<cv::Point> polygon;
    cv::approxPolyDP(hull, polygon, 0.02 * cv::arcLength(hull, true), true);
    if (polygon.size() != 4 || !cv::isContourConvex(polygon)) continue;
    const Corners rough = named({polygon.begin(), polygon.end()});
    // Side pairs are averaged so a perspective view keeps its proportions.
    const double width = (distance(rough[0], rough[1]) + distance(rough[3], rough[2])) / 2;
    const double height = (distance(rough[0], rough[3]) + distance(rough[1], rough[2])) / 2;
    const double shorter = std::min(width, height), longer = std::max(width, height);
    if (shorter < settings.minimumSize * shorterSide) continue;
    const double aspect = shorter / longer;
    if (aspect < settings.minimumAspectRatio || aspect > settings.maximumAspectRatio) continue;
    const Corners corners = refined(rough, contour, edgePixels);
    const double perimeter = 2 * (width + height);
    const double confidence = onOutlineShare(contour, corners, std::max(2.0, 0.005 * perimeter));
    if (confidence < settings.minimumConfidence) continue;
    found.push_back({corners, confidence, perimeter});
  }
  return found;
}

}  // namespace

std::optional<std::vector<RectangleObservation>> ContourRectangleDetector::detectRectangles(
    const Image& image, const RectangleDetectionSettings& settings) {
  if (image.empty()) return std::nullopt;
  try {
    const cv::Mat source = matView(image);
    const double factor = std::min(1.0, kWorkingSize / std::max(source.cols, source.rows));
    cv::Mat working = source;
    if (factor < 1.0) cv::resize(source, working, cv::Size(), factor, factor, cv::INTER_AREA);

    auto found = candidates(working, settings);
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
      return a.confidence != b.confidence ? a.confidence > b.confidence : a.perimeter > b.perimeter;
    });
    std::vector<Candidate> distinct;
    for (const auto& c : found) {
      const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                    [&](const Candidate& d) { return similar(c.corners, d.corners, 0.01 * c.perimeter); });
      if (!seen) distinct.push_back(c);
    }
    if (settings.maximumObservations > 0 && distinct.size() > static_cast<std::size_t>(settings.maximumObservations)) {
      distinct.resize(static_cast<std::size_t>(settings.maximumObservations));
    }

    // Working pixels (origin top left, pixel centres at integers) to the
    // normalised form with the origin at the bottom left.
    const double width = source.cols, height = source.rows;
    const auto normalised = [&](cv::Point2d p) {
      return Point{(p.x + 0.5) / factor / width, 1.0 - (p.y + 0.5) / factor / height};
    };
    std::vector<RectangleObservation> observations;
    for (const auto& c : distinct) {
      observations.push_back({normalised(c.corners[0]), normalised(c.corners[1]), normalised(c.corners[2]),
                              normalised(c.corners[3]), static_cast<float>(c.confidence)});
    }
    return observations;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

}  // namespace ardenlume::platform
