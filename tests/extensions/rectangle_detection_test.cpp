/*
 * Follows a document outline from detector to caller. The detector answers in fractions of the
 * image with y pointing up; `selectRectangle` picks one candidate, the request scales it to a
 * given size, and `detectRectangle` additionally flips it to upright pixels with the origin at the
 * top left. Scripted detectors pin down the choice and the arithmetic, and the OpenCV detector is
 * then run on drawn shapes.
 */
#include "extensions/rectangle_detection.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/contour_rectangle_detector.hpp"
#include "platform/opencv_image.hpp"
#include "support/scripted_recognition.hpp"

namespace ardenlume {
namespace {

using platform::RectangleObservation;

// Corners go top left, top right, bottom right, bottom left. Since y points up, the top edge is at
// y + h.
platform::RectangleObservation box(double x, double y, double w, double h, float confidence) {
  return {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}, confidence};
}

// The threshold is exclusive: at exactly 0.9 the biggest box, perimeter 3.6, is dropped. Of the
// other two, 2.2 beats 0.8.
TEST(SelectRectangle, KeepsOnlyConfidenceAboveThresholdAndPrefersTheLargestPerimeter) {
  const auto small = box(0.1, 0.1, 0.2, 0.2, 0.95F);
  const auto large = box(0.1, 0.1, 0.6, 0.5, 0.91F);
  const auto largestButAtThreshold = box(0.0, 0.0, 0.9, 0.9, 0.9F);
  const auto quad = selectRectangle({small, largestButAtThreshold, large});
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->topRight, large.topRight);
  EXPECT_FALSE(selectRectangle({largestButAtThreshold}));
  EXPECT_FALSE(selectRectangle({}));
}

// Confidence does not break a tie: the second box scores 0.99 and still loses to the earlier one.
TEST(SelectRectangle, FirstWinsATie) {
  const auto first = box(0.1, 0.1, 0.4, 0.3, 0.95F);
  const auto second = box(0.5, 0.5, 0.3, 0.4, 0.99F);  // same perimeter
  const auto quad = selectRectangle({first, second});
  ASSERT_TRUE(quad);
  EXPECT_EQ(quad->bottomLeft, first.bottomLeft);
}

TEST(RectangleDetectionRequest, UsesTheDocumentSettingsAndScalesTheChoice) {
  testing::ScriptedRectangleDetector detector;
  detector.answer = std::vector{box(0.25, 0.5, 0.5, 0.25, 0.97F)};
  std::optional<Quadrilateral> got;
  int calls = 0;
  const auto request = makeRectangleDetectionRequest(
      [&](std::optional<Quadrilateral> q) {
        got = q;
        ++calls;
      },
      200, 100);
  // The image is 4 x 4 while the request was made for 200 x 100, which shows that scaling uses the
  // request's size and not the image's.
  request.perform(detector, platform::Image(4, 4, 1, std::vector<std::uint8_t>(16)));
  ASSERT_EQ(calls, 1);
  ASSERT_TRUE(got);
  // The top left corner is (0.25, 0.75), so (50, 75) after scaling. At this stage y still points
  // up.
  EXPECT_EQ(got->topLeft, (Point{50, 75}));
  EXPECT_EQ(got->bottomRight, (Point{150, 50}));
  const auto& s = detector.settings.at(0);
  EXPECT_EQ(s.maximumObservations, 1);
  EXPECT_FLOAT_EQ(s.minimumConfidence, 0.6F);
  EXPECT_FLOAT_EQ(s.minimumSize, 0.4F);
  EXPECT_FLOAT_EQ(s.minimumAspectRatio, 0.5F);
  EXPECT_FLOAT_EQ(s.maximumAspectRatio, 0.9F);
}

TEST(RectangleDetectionRequest, FailedOrEmptyDetectionGivesNothing) {
  testing::ScriptedRectangleDetector detector;
  // An empty optional stands for a detector that failed, an empty vector for one that ran and
  // found nothing. The caller sees the same answer for both.
  for (const auto& answer : {std::optional<std::vector<platform::RectangleObservation>>(),
                             std::optional(std::vector<platform::RectangleObservation>{})}) {
    detector.answer = answer;
    int calls = 0;
    // Starts with a value, so that the final check proves the completion overwrote it.
    std::optional<Quadrilateral> got{Quadrilateral{}};
    makeRectangleDetectionRequest(
        [&](std::optional<Quadrilateral> q) {
          got = q;
          ++calls;
        },
        10, 10)
        .perform(detector, platform::Image(2, 2, 1, std::vector<std::uint8_t>(4)));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(got);
  }
}

TEST(DetectRectangle, ReportsUprightPixelsWithOriginTopLeft) {
  // Stored 100 x 200 but shown rotated clockwise: the upright picture is 200 x 100.
  const auto image = std::make_shared<const platform::Image>(100, 200, 1, std::vector<std::uint8_t>(20000),
                                                             platform::ImageOrientation::right);
  testing::ScriptedRectangleDetector detector;
  detector.answer = std::vector{box(0.25, 0.5, 0.5, 0.25, 0.97F)};
  std::optional<Quadrilateral> got;
  detectRectangle(image, detector, [&](std::optional<Quadrilateral> q) { got = q; });
  // The detector must be given the picture already turned upright, otherwise its fractions would
  // refer to the wrong axes.
  ASSERT_EQ(detector.imageSizes.at(0), (std::pair{200, 100}));
  ASSERT_TRUE(got);
  // The flip is height minus y: the top edge at 75 of 100 becomes 25, and the bottom edge at 50
  // stays 50.
  EXPECT_EQ(got->topLeft, (Point{50, 25}));
  EXPECT_EQ(got->topRight, (Point{150, 25}));
  EXPECT_EQ(got->bottomRight, (Point{150, 50}));
  EXPECT_EQ(got->bottomLeft, (Point{50, 50}));
}

// A null image and one without pixels end before detection, and callers get no callback at all.
// This differs from a detection that finds nothing, which does call back with an empty value.
TEST(DetectRectangle, WithoutAnImageTheCompletionIsNotCalled) {
  testing::ScriptedRectangleDetector detector;
  bool called = false;
  detectRectangle(nullptr, detector, [&](auto) { called = true; });
  detectRectangle(std::make_shared<const platform::Image>(), detector, [&](auto) { called = true; });
  EXPECT_FALSE(called);
}

// ---- the OpenCV detector ----

TEST(ContourRectangleDetector, FindsAWhiteRectangleOnBlack) {
  cv::Mat mat(480, 640, CV_8UC3, cv::Scalar(20, 20, 20));
  // The sides are 280 and 400, a ratio of 0.7, which lies within the accepted 0.5 to 0.9.
  cv::rectangle(mat, cv::Rect(120, 100, 400, 280), cv::Scalar(250, 250, 250), cv::FILLED);
  const auto image = platform::imageFromMat(mat);
  platform::ContourRectangleDetector detector;
  std::optional<Quadrilateral> got;
  detectRectangle(image, detector, [&](std::optional<Quadrilateral> q) { got = q; });
  ASSERT_TRUE(got);
  EXPECT_NEAR(got->topLeft.x, 120, 1.5);
  EXPECT_NEAR(got->topLeft.y, 100, 1.5);
  EXPECT_NEAR(got->bottomRight.x, 520, 1.5);
  EXPECT_NEAR(got->bottomRight.y, 380, 1.5);
}

TEST(ContourRectangleDetector, IgnoresShapesOutsideTheSettings) {
  platform::ContourRectangleDetector detector;
  const auto settings = documentRectangleSettings();
  const auto detect = [&](const cv::Mat& mat) {
    // `value()` throws if the detector reports failure, so an empty list below means it ran and
    // rejected the shape.
    return detector.detectRectangles(*platform::imageFromMat(mat), settings).value();
  };
  cv::Mat blank(480, 640, CV_8UC3, cv::Scalar(90, 90, 90));
  EXPECT_TRUE(detect(blank).empty());
  cv::Mat tiny = blank.clone();
  // At 120 x 80 the ratio is acceptable, but the sides are under a fifth of the image, well short
  // of the 0.4 minimum size.
  cv::rectangle(tiny, cv::Rect(100, 100, 120, 80), cv::Scalar(255, 255, 255), cv::FILLED);
  EXPECT_TRUE(detect(tiny).empty());
  cv::Mat square = blank.clone();
  cv::rectangle(square, cv::Rect(100, 60, 360, 360), cv::Scalar(255, 255, 255), cv::FILLED);
  EXPECT_TRUE(detect(square).empty());  // aspect 1.0 is above 0.9
  cv::Mat disc = blank.clone();
  // The disc is 400 pixels across in a 480-pixel-high image, so being too small cannot be the
  // reason it is rejected.
  cv::circle(disc, cv::Point(320, 240), 200, cv::Scalar(255, 255, 255), cv::FILLED);
  EXPECT_TRUE(detect(disc).empty());
}

TEST(ContourRectangleDetector, ConfidenceIsRepeatable) {
  cv::Mat mat(480, 640, CV_8UC3, cv::Scalar(40, 60, 80));
  cv::fillConvexPoly(mat, std::vector<cv::Point>{{100, 90}, {540, 120}, {520, 400}, {90, 380}},
                     cv::Scalar(230, 240, 250), cv::LINE_AA);
  const auto image = platform::imageFromMat(mat);
  platform::ContourRectangleDetector detector;
  const auto a = detector.detectRectangles(*image, documentRectangleSettings()).value();
  const auto b = detector.detectRectangles(*image, documentRectangleSettings()).value();
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  // Compared exactly, not within a tolerance: the same pixels must give the same score, or an
  // outline near the threshold could come and go between runs.
  EXPECT_EQ(a[0].confidence, b[0].confidence);
  // Above the threshold, so `selectRectangle` would accept this outline.
  EXPECT_GT(a[0].confidence, kDocumentConfidenceThreshold);
}

}  // namespace
}  // namespace ardenlume
