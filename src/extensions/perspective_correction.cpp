#include <algorithm>
#include <array>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "extensions/image_helpers.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

// The corners named by where they lie: the two lower points (larger y) are the
// bottom ones, the left one of each pair has the smaller x. Callers' names are
// not trusted because the crop editor lets corners be dragged past each other.
std::array<cv::Point2f, 4> sortedCorners(const Quadrilateral& quad) {
  std::array<Point, 4> points{quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft};
  std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.y > b.y; });
  const auto leftFirst = [](Point a, Point b) { return a.x <= b.x ? std::pair{a, b} : std::pair{b, a}; };
  const auto [bottomLeft, bottomRight] = leftFirst(points[0], points[1]);
  const auto [topLeft, topRight] = leftFirst(points[2], points[3]);
  const auto cvPoint = [](Point p) { return cv::Point2f(static_cast<float>(p.x), static_cast<float>(p.y)); };
  return {cvPoint(topLeft), cvPoint(topRight), cvPoint(bottomRight), cvPoint(bottomLeft)};
}

bool isFinite(const Quadrilateral& quad) {
  for (const Point& p : {quad.topLeft, quad.topRight, quad.bottomRight, quad.bottomLeft}) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

}  // namespace

platform::ImagePtr perspectiveCorrected(const platform::ImagePtr& image, const std::optional<Quadrilateral>& quad) {
  if (!quad || !image || image->empty() || !isFinite(*quad)) return image;
  const auto corners = sortedCorners(*quad);
  const std::vector<cv::Point2f> outline(corners.begin(), corners.end());
  // Collinear or coincident corners have no perspective to undo.
  if (std::abs(cv::contourArea(outline)) < 1.0) return image;
  const auto length = [](cv::Point2f a, cv::Point2f b) { return std::hypot(a.x - b.x, a.y - b.y); };
  const double width = std::max(length(corners[0], corners[1]), length(corners[3], corners[2]));
  const double height = std::max(length(corners[0], corners[3]), length(corners[1], corners[2]));
  const int w = static_cast<int>(std::lround(width));
  const int h = static_cast<int>(std::lround(height));
  if (w < 1 || h < 1) return image;
  try {
    const std::array<cv::Point2f, 4> target{cv::Point2f(0, 0), cv::Point2f(static_cast<float>(w), 0),
                                            cv::Point2f(static_cast<float>(w), static_cast<float>(h)),
                                            cv::Point2f(0, static_cast<float>(h))};
    const cv::Mat transform = cv::getPerspectiveTransform(corners.data(), target.data());
    if (cv::countNonZero(transform != transform) > 0) return image;  // NaN from a singular system
    cv::Mat out;
    cv::warpPerspective(platform::uprightMat(*image), out, transform, cv::Size(w, h), cv::INTER_LINEAR,
                        cv::BORDER_REPLICATE);
    return platform::imageFromMat(std::move(out));
  } catch (const cv::Exception&) {
    return image;
  }
}

}  // namespace ardenlume
