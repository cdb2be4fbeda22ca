// The marks of a binary picture found from runs of ink must be
// connectedComponentsWithStats' own, pixel for pixel and in its order: a
// line's base and capital lines are fitted over the marks in turn, and
// another order sums them otherwise.

#include "platform/ink_marks.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

namespace ardenlume::platform {
namespace {

cv::Mat drawn(cv::Size size, const std::vector<cv::Rect>& inked) {
  cv::Mat ink(size, CV_8UC1, cv::Scalar(0));
  for (const cv::Rect& r : inked) ink(r).setTo(255);
  return ink;
}

struct MarksCase {
  const char* name;
  cv::Mat ink;
};

void PrintTo(const MarksCase& c, std::ostream* os) { *os << c.name; }

cv::Mat speckled(cv::Size size, double share, int opening, std::uint64_t seed) {
  cv::Mat ink(size, CV_8UC1);
  cv::RNG rng(seed);
  rng.fill(ink, cv::RNG::UNIFORM, 0, 1000);
  cv::threshold(ink, ink, 1000 * (1 - share), 255, cv::THRESH_BINARY);
  if (opening > 1) {
    cv::morphologyEx(ink, ink, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(opening, opening)));
  }
  return ink;
}

cv::Mat printedLine() {
  cv::Mat ink(70, 420, CV_8UC1, cv::Scalar(0));
  for (int i = 0; i < 22; ++i) {
    cv::putText(ink, std::string(1, static_cast<char>('A' + i)), cv::Point(8 + 18 * i, 46), cv::FONT_HERSHEY_SIMPLEX,
                0.8, cv::Scalar(255), 2);
  }
  return ink;
}

class InkMarksTest : public testing::TestWithParam<MarksCase> {};

TEST_P(InkMarksTest, AreConnectedComponentsOwnInTheirOrder) {
  const cv::Mat& ink = GetParam().ink;
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
  const InkMarks found = inkMarks(ink);
  ASSERT_EQ(found.marks.size(), static_cast<std::size_t>(count - 1));
  for (int i = 1; i < count; ++i) {
    const auto& mark = found.marks[static_cast<std::size_t>(i - 1)];
    EXPECT_EQ(mark.bounds, cv::Rect(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                                    stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT)))
        << "mark " << i;
    EXPECT_EQ(mark.area, stats.at<int>(i, cv::CC_STAT_AREA)) << "mark " << i;
  }
  // The runs, labelled by their marks, paint the label picture again.
  cv::Mat painted(ink.size(), CV_32SC1, cv::Scalar(0));
  for (const auto& run : found.runs) {
    painted.row(run.y).colRange(run.first, run.last + 1).setTo(static_cast<int>(run.mark) + 1);
  }
  EXPECT_EQ(cv::countNonZero(painted != labels), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, InkMarksTest,
    testing::Values(
        MarksCase{"empty", cv::Mat(12, 30, CV_8UC1, cv::Scalar(0))},
        MarksCase{"all_ink", cv::Mat(12, 30, CV_8UC1, cv::Scalar(255))},
        // Touching only at a corner is touching.
        MarksCase{"corner_to_corner", drawn({20, 20}, {{2, 2, 3, 3}, {5, 5, 3, 3}, {12, 2, 2, 2}, {10, 4, 2, 2}})},
        // The mark starting on the odd row of a block pair, left of one
        // starting on the even row, comes first.
        MarksCase{"odd_row_to_the_left", drawn({20, 10}, {{12, 2, 3, 4}, {3, 3, 3, 4}})},
        // A U joined only at its foot is one mark, started by its left arm.
        MarksCase{"joined_at_the_foot", drawn({20, 12}, {{2, 1, 2, 8}, {12, 0, 2, 9}, {2, 9, 12, 2}, {7, 0, 2, 3}})},
        MarksCase{"printed_line", printedLine()},
        // Paper is skipped in blocks of eight: ink at a block's first or last
        // pixel and past the last whole block of a row.
        MarksCase{"ink_at_block_edges", drawn({61, 8}, {{0, 0, 1, 2}, {7, 1, 2, 2}, {15, 3, 1, 1}, {16, 4, 1, 1}, {56, 2, 5, 1}, {60, 5, 1, 3}})},
        MarksCase{"sparse_noise", speckled({300, 60}, 0.08, 1, 3)},
        MarksCase{"dense_noise", speckled({97, 41}, 0.5, 1, 4)},
        MarksCase{"opened_noise", speckled({256, 70}, 0.6, 2, 5)},
        MarksCase{"a_view_of_a_larger_picture", speckled({300, 90}, 0.3, 1, 6)(cv::Rect(13, 7, 201, 55))}),
    [](const testing::TestParamInfo<MarksCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ardenlume::platform
