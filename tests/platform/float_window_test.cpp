// Windows sampled by hand must hold exactly what cv::warpAffine gives for
// the same map: the glyph scores are compared against references at a
// hundredth, and a window a rounding step off turns close calls.

#include "platform/float_window.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/imgproc.hpp>

namespace ardenlume::platform {
namespace {

struct WindowCase {
  const char* name;
  cv::Matx23d toPicture;
  cv::Size size;
  bool view = false;  // the picture a part of a larger one (rows not packed)
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class FloatWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(FloatWindowTest, HoldsWhatWarpAffineGives) {
  const WindowCase& c = GetParam();
  cv::Mat whole(90, 260, CV_32FC1);
  cv::RNG rng(11);
  rng.fill(whole, cv::RNG::UNIFORM, 0.0, 255.0);
  const cv::Mat picture = c.view ? whole(cv::Rect(7, 5, 200, 70)) : whole;
  cv::Mat expected;
  cv::warpAffine(picture, expected, cv::Mat(c.toPicture), c.size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                 cv::BORDER_REPLICATE);
  const cv::Mat window = sampleWindow(picture, c.toPicture, c.size);
  ASSERT_EQ(window.size(), c.size);
  ASSERT_EQ(window.type(), CV_32FC1);
  for (int y = 0; y < c.size.height; ++y) {
    // Bit for bit, not merely close.
    EXPECT_EQ(std::memcmp(window.ptr<float>(y), expected.ptr<float>(y), sizeof(float) * c.size.width), 0)
        << "row " << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Maps, FloatWindowTest,
    testing::Values(WindowCase{"cell_inside", {1.37, 0, 40.3, 0, 1.21, 12.6}, {16, 20}},
                    WindowCase{"shifted_half_a_pixel", {0.83, 0, 101.55, 0, 0.91, 20.45}, {16, 20}},
                    WindowCase{"fine_cell", {0.62, 0, 63.1, 0, 0.58, 17.9}, {30, 38}},
                    WindowCase{"over_the_left_and_top_edges", {1.5, 0, -6.7, 0, 1.4, -4.2}, {16, 20}},
                    WindowCase{"over_the_right_and_bottom_edges", {1.9, 0, 185.2, 0, 1.7, 52.8}, {16, 20}},
                    WindowCase{"turned_and_sheared", {1.1, 0.23, 70.4, -0.17, 0.96, 30.1}, {24, 24}},
                    WindowCase{"wider_than_a_row_cache", {0.5, 0, 3.3, 0, 0.5, 8.1}, {90, 12}},
                    WindowCase{"in_a_view", {1.37, 0, 180.6, 0, 1.21, 50.2}, {16, 20}, true}),
    [](const testing::TestParamInfo<WindowCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ardenlume::platform
