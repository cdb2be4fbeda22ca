// The cell grid is fitted to the ink per column across a line: it must find
// every glyph's centre, follow a pitch that drifts along a line seen at an
// angle, and refuse ink that is no zone line.

#include "platform/mrz_cell_grid.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace ardenlume::platform {
namespace {

constexpr double kCapital = 22.0;
constexpr double kAspect = 0.7;

// Ink per column of glyphs centred at `centre(i)` for i in [0, count), each
// a rounded bump 0.7 of the local pitch wide, with paper beyond.
std::vector<double> profileOf(int count, const std::function<double(int)>& centre) {
  const int columns = static_cast<int>(centre(count - 1) + 60);
  std::vector<double> profile(static_cast<std::size_t>(columns), 0.0);
  for (int i = 0; i < count; ++i) {
    const double pitch = i + 1 < count ? centre(i + 1) - centre(i) : centre(i) - centre(i - 1);
    const double half = 0.35 * pitch;
    for (int x = 0; x < columns; ++x) {
      const double d = (x - centre(i)) / half;
      if (std::abs(d) < 1) profile[static_cast<std::size_t>(x)] += 12.0 * (1 - d * d);
    }
  }
  return profile;
}

void expectCentres(const MrzCellGrid& grid, int count, const std::function<double(int)>& centre, double tolerance) {
  ASSERT_EQ(grid.count, count);
  for (int i = 0; i < count; ++i) EXPECT_NEAR(gridAt(grid.model, i), centre(i), tolerance) << "cell " << i;
}

TEST(MrzCellGrid, FindsEveryCellOfEachLineLength) {
  for (const int count : {30, 36, 44}) {
    const auto centre = [](int i) { return 40.0 + 15.4 * i; };
    const auto grid = fitGridToProfile(profileOf(count, centre), kCapital, kAspect);
    ASSERT_TRUE(grid) << count << " glyphs";
    expectCentres(*grid, count, centre, 0.3);
  }
}

// A page seen from the side: the pitch shrinks by a fifth along the line.
TEST(MrzCellGrid, FollowsAPitchThatDriftsAlongTheLine) {
  const auto centre = [](int i) { return 40.0 + 16.0 * i - 0.04 * i * i; };
  const auto grid = fitGridToProfile(profileOf(44, centre), kCapital, kAspect);
  ASSERT_TRUE(grid);
  expectCentres(*grid, 44, centre, 0.3);
}

TEST(MrzCellGrid, RefusesInkThatIsNoZoneLine) {
  const auto even = [](int i) { return 40.0 + 15.4 * i; };
  // A run of glyphs of no zone line's length.
  EXPECT_FALSE(fitGridToProfile(profileOf(20, even), kCapital, kAspect));
  // Paper only.
  EXPECT_FALSE(fitGridToProfile(std::vector<double>(800, 0.0), kCapital, kAspect));
  // A bar of even ink with no glyphs in it (a rule or a card edge).
  std::vector<double> bar(800, 0.0);
  for (std::size_t x = 40; x < 720; ++x) bar[x] = 10.0;
  EXPECT_FALSE(fitGridToProfile(bar, kCapital, kAspect));
}

}  // namespace
}  // namespace ardenlume::platform
