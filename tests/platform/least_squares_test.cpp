// The cell grid is laid by a parabola through the marks' centres: it must
// come out right far from the origin (a line's last cells sit hundreds of
// pixels along), leave a stray centre out, and say when it cannot fit.

#include "platform/least_squares.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace ardenlume::platform {
namespace {

struct ParabolaCase {
  const char* name;
  std::array<double, 3> truth;
  int first;  // the first cell index
  int count;
  // A centre moved this far off the parabola (0: none), at cell `first + 2`.
  double stray;
  bool fits;
};

void PrintTo(const ParabolaCase& c, std::ostream* os) { *os << c.name; }

class FitQuadraticTest : public testing::TestWithParam<ParabolaCase> {};

TEST_P(FitQuadraticTest, RecoversTheParabolaOrSaysItCannot) {
  const ParabolaCase& c = GetParam();
  std::vector<cv::Point2d> points;
  for (int i = c.first; i < c.first + c.count; ++i) {
    const double x = i;
    double y = c.truth[0] + c.truth[1] * x + c.truth[2] * x * x;
    if (i == c.first + 2) y += c.stray;
    points.emplace_back(x, y);
  }
  std::array<double, 3> model{};
  ASSERT_EQ(fitQuadratic(points, 2.0, model), c.fits);
  if (!c.fits) return;
  // Every cell lands where the parabola puts it, to well within a pixel.
  for (int i = c.first; i < c.first + c.count; ++i) {
    const double x = i;
    EXPECT_NEAR(model[0] + model[1] * x + model[2] * x * x, c.truth[0] + c.truth[1] * x + c.truth[2] * x * x, 1e-6)
        << "cell " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Centres, FitQuadraticTest,
    testing::Values(ParabolaCase{"even_pitch", {12.0, 16.5, 0.0}, 0, 44, 0, true},
                    ParabolaCase{"pitch_widening_under_keystone", {3.0, 15.0, 0.04}, 0, 44, 0, true},
                    ParabolaCase{"far_from_the_origin", {-5000.0, 16.0, 0.003}, 900, 44, 0, true},
                    ParabolaCase{"one_centre_astray", {12.0, 16.5, 0.01}, 0, 30, 9.0, true},
                    ParabolaCase{"too_few_centres", {12.0, 16.5, 0.0}, 0, 5, 0, false},
                    ParabolaCase{"cells_running_backwards", {700.0, -16.5, 0.0}, 0, 30, 0, false}),
    [](const testing::TestParamInfo<ParabolaCase>& param) { return std::string(param.param.name); });

TEST(FitQuadratic, CentresAtTwoIndicesStillPassThroughBoth) {
  // Six centres at two indices fix no one parabola: the fit still passes
  // through the middle of each pair rather than blowing up (whether it then
  // rises is the smallest such parabola's affair).
  std::vector<cv::Point2d> points = {{3, 10}, {3, 11}, {3, 10.5}, {4, 27}, {4, 26}, {4, 26.5}};
  std::array<double, 3> model{};
  (void)fitQuadratic(points, 5.0, model);
  EXPECT_NEAR(model[0] + model[1] * 3 + model[2] * 9, 10.5, 1e-6);
  EXPECT_NEAR(model[0] + model[1] * 4 + model[2] * 16, 26.5, 1e-6);
}

// Letters at a name line's start and fillers along the rest: the fillers
// stand on a parallel line of their own, and the shared slope comes from
// them where the letters alone cannot tell it.
struct ParallelCase {
  const char* name;
  double slope;
  std::vector<double> firstX, secondX;
  // Added to the first set's y at its last x (a mark measured a pixel out).
  double lastOff;
  bool fits;
};

void PrintTo(const ParallelCase& c, std::ostream* os) { *os << c.name; }

class FitParallelTest : public testing::TestWithParam<ParallelCase> {};

TEST_P(FitParallelTest, TakesTheSlopeFromBothSets) {
  const ParallelCase& c = GetParam();
  constexpr double kLevel = 23, kFillerOffset = -3, kTolerance = 1.5;
  std::vector<cv::Point2d> first, second;
  for (double x : c.firstX) first.emplace_back(x, kLevel + c.slope * x);
  if (!first.empty()) first.back().y += c.lastOff;
  for (double x : c.secondX) second.emplace_back(x, kLevel + kFillerOffset + c.slope * x);
  double c0 = 0, c1 = 0;
  ASSERT_EQ(fitParallelRobust(first, second, kTolerance, c0, c1), c.fits);
  if (!c.fits) return;
  // At the line's far end the first set's line lies within a pixel of the
  // truth. The letters alone, the last a pixel out, would put it 3.7 off.
  EXPECT_NEAR(c0 + c1 * 900, kLevel + c.slope * 900, 0.75);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, FitParallelTest,
    testing::Values(
        ParallelCase{"letters_across_the_line", 0.002, {30, 200, 400, 600, 800, 900}, {}, 0, true},
        ParallelCase{"letters_at_the_start_fillers_beyond", 0.0, {30, 60, 90, 120, 150, 240},
                     {300, 400, 500, 600, 700, 900}, 1.0, true},
        ParallelCase{"tilted_with_letters_at_the_start", -0.003, {30, 60, 90, 120, 150, 240}, {300, 500, 700, 900},
                     1.0, true},
        ParallelCase{"one_letter", 0.0, {30}, {300, 500}, 0, false},
        ParallelCase{"letters_in_one_column_and_no_fillers", 0.0, {30, 30, 30}, {}, 0, false}),
    [](const testing::TestParamInfo<ParallelCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ardenlume::platform
