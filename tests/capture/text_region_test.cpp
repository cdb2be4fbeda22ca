#include "capture/text_region.hpp"

#include <gtest/gtest.h>

#include "platform/opencv_image.hpp"
#include "support/scripted_recognition.hpp"

namespace ardenlume {
namespace {

// 1000 x 400, each pixel's row number (modulo 256) in every channel.
platform::ImagePtr rowImage() {
  cv::Mat mat(400, 1000, CV_8UC3);
  for (int y = 0; y < mat.rows; ++y) mat.row(y).setTo(cv::Scalar::all(y % 256));
  return platform::imageFromMat(mat);
}

// A normalised box (origin bottom left) from pixels with the origin top left.
Rect box(double x, double y, double w, double h) { return {x / 1000, 1 - (y + h) / 400, w / 1000, h / 400}; }

platform::ImagePtr run(std::optional<std::vector<Rect>> boxes, int* calls = nullptr) {
  testing::ScriptedTextRecognizer recognizer;
  recognizer.textRectangles.push_back(std::move(boxes));
  platform::ImagePtr out;
  detectTextRegion(rowImage(), recognizer, [&](platform::ImagePtr band) {
    out = std::move(band);
    if (calls) ++*calls;
  });
  return out;
}

TEST(DetectTextRegion, CropsToTheUnionOfTheWideLines) {
  int calls = 0;
  const auto band = run(std::vector{box(50, 300, 900, 20), box(100, 200, 300, 20), box(40, 330, 920, 22)}, &calls);
  EXPECT_EQ(calls, 1);
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->width(), 920);
  EXPECT_EQ(band->height(), 52);
  EXPECT_EQ(platform::matView(*band).at<cv::Vec3b>(0, 0)[0], 300 % 256);
}

TEST(DetectTextRegion, ALineExactlyHalfAsWideIsNotKept) {
  EXPECT_EQ(run(std::vector{Rect{0.1, 0.5, 0.5, 0.05}}), nullptr);
  EXPECT_NE(run(std::vector{Rect{0.1, 0.5, 0.5001, 0.05}}), nullptr);
}

TEST(DetectTextRegion, TheZoneOfAPageFillingSeventyPercentOfTheCutOutIsKept) {
  // Zone lines span about 0.93 of a page that spans 0.7 of the cut-out.
  const auto band = run(std::vector{box(170, 300, 650, 20), box(170, 330, 650, 20)});
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->width(), 650);
  EXPECT_EQ(band->height(), 50);
}

TEST(DetectTextRegion, ABandUpToThirtyFivePercentOfTheHeightIsAccepted) {
  EXPECT_NE(run(std::vector{box(0, 100, 900, 140)}), nullptr);  // 140 = 0.35 x 400
  EXPECT_EQ(run(std::vector{box(0, 100, 900, 141)}), nullptr);
  // Two lines far apart make a band that is too tall.
  EXPECT_EQ(run(std::vector{box(0, 20, 900, 20), box(0, 360, 900, 20)}), nullptr);
}

TEST(DetectTextRegion, NoLinesOrAFailedDetectionGiveNothing) {
  int calls = 0;
  EXPECT_EQ(run(std::vector<Rect>{}, &calls), nullptr);
  EXPECT_EQ(run(std::nullopt, &calls), nullptr);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace ardenlume
