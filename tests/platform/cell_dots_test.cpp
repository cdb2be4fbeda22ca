// Cells are scored against references by dot products: whichever vector path
// the processor takes, each cell's dot product must come out bit for bit as
// eight running lanes added in order, then the values the lanes leave over;
// and a cell normalised with others must come out as it does alone.

#include "platform/cell_dots.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <opencv2/core.hpp>
#include <vector>

namespace ardenlume::platform {
namespace {

// Scalar model of the required sum, used as the expected value. Floating-point addition is not
// associative, so the order of the additions is part of the result. With length 252, 31 rounds of
// eight cover the first 248 products and the last 4 are added singly; with length 7 no round fits,
// the lanes stay zero and all seven products go straight into the total.
float inLaneOrder(const float* cell, const float* reference, int length) {
  float lanes[8] = {};
  int i = 0;
  for (; i + 8 <= length; i += 8) {
    for (int k = 0; k < 8; ++k) lanes[k] += cell[i + k] * reference[i + k];
  }
  // Added strictly left to right, lane 0 first; folding the lanes in pairs could round differently
  // and break the bitwise comparison.
  float total = lanes[0] + lanes[1] + lanes[2] + lanes[3] + lanes[4] + lanes[5] + lanes[6] + lanes[7];
  for (; i < length; ++i) total += cell[i] * reference[i];
  return total;
}

struct DotsCase {
  const char* name;
  int length;
  // Where each of the four cells starts in the pool (not vector aligned
  // when odd; the same start twice is a short pass's repeat).
  std::array<int, kCellsPerPass> starts;
};

void PrintTo(const DotsCase& c, std::ostream* os) { *os << c.name; }

class CellDotsTest : public testing::TestWithParam<DotsCase> {};

// Stricter than ==: it tells 0.0 from -0.0, and it accepts two NaNs with the same bits, which ==
// would not.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(CellDotsTest, SumInLaneOrderOnEveryPath) {
  const DotsCase& c = GetParam();
  cv::RNG rng(5);
  // The spare 16 floats leave room for the shifted starts: in the 1008 case the last cell begins
  // at 3030 and ends at 4038, inside 4 * 1008 + 16 = 4048. A new case must keep each start plus
  // the length within this bound.
  std::vector<float> pool(static_cast<std::size_t>(4 * c.length + 16));
  // One and two floats longer than a cell, because the pointers used below begin at offsets 1 and
  // 2.
  std::vector<float> reference(static_cast<std::size_t>(c.length + 1)), second(static_cast<std::size_t>(c.length + 2));
  // Values of mixed sign and size, as zero-mean unit-length cells have:
  // sums in another order round differently.
  for (float& v : pool) v = static_cast<float>(rng.uniform(-1.0, 1.0) * std::pow(10.0, rng.uniform(-3.0, 0.0)));
  for (float& v : reference) v = static_cast<float>(rng.uniform(-0.2, 0.2));
  for (float& v : second) v = static_cast<float>(rng.uniform(-0.2, 0.2));
  std::array<const float*, kCellsPerPass> cells{};
  for (std::size_t k = 0; k < kCellsPerPass; ++k) cells[k] = pool.data() + c.starts[k];
  const float* ref = reference.data() + 1;  // not vector aligned
  const auto wide = cellDots(cells, ref, c.length);
  const auto fourWide = cellDotsFourWide(cells, ref, c.length);
  const float* ref2 = second.data() + 2;
  const auto twice = cellDotsTwice(cells, ref, ref2, c.length);
  for (std::size_t k = 0; k < kCellsPerPass; ++k) {
    const float expected = inLaneOrder(cells[k], ref, c.length);
    EXPECT_TRUE(sameBits(wide[k], expected)) << "cell " << k << ": " << wide[k] << " vs " << expected;
    EXPECT_TRUE(sameBits(fourWide[k], expected)) << "cell " << k << ": " << fourWide[k] << " vs " << expected;
    EXPECT_TRUE(sameBits(twice[0][k], expected)) << "cell " << k << ": " << twice[0][k] << " vs " << expected;
    const float expected2 = inLaneOrder(cells[k], ref2, c.length);
    EXPECT_TRUE(sameBits(twice[1][k], expected2)) << "cell " << k << ": " << twice[1][k] << " vs " << expected2;
  }
}

// Remainders after whole rounds of eight: 252 leaves 4, 1008 and 8 leave none, and 7 never fills a
// round.
INSTANTIATE_TEST_SUITE_P(
    Lengths, CellDotsTest,
    testing::Values(DotsCase{"cell_with_values_left_over", 252, {0, 252, 504, 756}},
                    DotsCase{"fine_cell_in_whole_lanes", 1008, {1, 1010, 2020, 3030}},
                    DotsCase{"unaligned_cells", 252, {3, 259, 517, 770}},
                    DotsCase{"short_pass_repeating_its_first", 252, {5, 300, 5, 5}},
                    DotsCase{"shorter_than_the_lanes", 7, {0, 9, 18, 27}},
                    DotsCase{"one_lane_round", 8, {2, 11, 20, 29}}),
    [](const testing::TestParamInfo<DotsCase>& param) { return std::string(param.param.name); });

// Walking a block of references visits each once, in order, the odd last
// one alone, each with its own lane-order sums.
TEST(CellDotsEach, VisitsEveryReferenceInOrderWithItsOwnSums) {
  constexpr int kLength = 100;
  cv::RNG rng(9);
  // The first kCellsPerPass rows serve as cells and the five after them as references, enough for
  // the largest count tried.
  std::vector<std::vector<float>> values(kCellsPerPass + 5, std::vector<float>(kLength));
  for (auto& row : values) {
    for (float& v : row) v = static_cast<float>(rng.uniform(-1.0, 1.0));
  }
  std::array<const float*, kCellsPerPass> cells{};
  for (std::size_t k = 0; k < kCellsPerPass; ++k) cells[k] = values[k].data();
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{4}, std::size_t{5}}) {
    std::vector<const float*> references;
    for (std::size_t r = 0; r < count; ++r) references.push_back(values[kCellsPerPass + r].data());
    std::vector<std::size_t> visited;
    cellDotsEach(cells, references, kLength, [&](std::size_t r, const std::array<float, kCellsPerPass>& dots) {
      visited.push_back(r);
      for (std::size_t k = 0; k < kCellsPerPass; ++k) {
        EXPECT_TRUE(sameBits(dots[k], inLaneOrder(cells[k], references[r], kLength))) << "reference " << r;
      }
    });
    // Comparing the whole list catches skipped, repeated and reordered visits; for a count of 0 it
    // is empty, so a single callback would fail the test.
    std::vector<std::size_t> expected(count);
    for (std::size_t r = 0; r < count; ++r) expected[r] = r;
    EXPECT_EQ(visited, expected) << count << " references";
  }
}

struct NormaliseCase {
  const char* name;
  std::vector<int> lengths;
  // Cells of one value throughout: nothing to normalise.
  std::vector<int> flatAt;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << c.name; }

class NormaliseCellsTest : public testing::TestWithParam<NormaliseCase> {};

TEST_P(NormaliseCellsTest, EachAsItComesAlone) {
  const NormaliseCase& c = GetParam();
  cv::RNG rng(9);
  std::vector<std::vector<float>> cells;
  for (int length : c.lengths) {
    std::vector<float> cell(static_cast<std::size_t>(length));
    const double offset = rng.uniform(0.0, 255.0);
    for (float& v : cell) v = static_cast<float>(offset + rng.uniform(-40.0, 40.0));
    cells.push_back(cell);
  }
  // Filled only after all cells are drawn, so the random values of the others do not depend on
  // which ones are flat.
  for (int at : c.flatAt) std::fill(cells[static_cast<std::size_t>(at)].begin(), cells[static_cast<std::size_t>(at)].end(), 77.0F);
  // Both functions rewrite their argument, so the single-cell run needs a copy taken before the
  // batch is normalised.
  auto alone = cells;
  const auto level = normaliseCells(cells);
  ASSERT_EQ(level.size(), cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const bool expected = normaliseCell(alone[k]);
    EXPECT_EQ(level[k], expected) << "cell " << k;
    ASSERT_EQ(cells[k].size(), alone[k].size());
    EXPECT_EQ(std::memcmp(cells[k].data(), alone[k].data(), sizeof(float) * cells[k].size()), 0) << "cell " << k;
  }
  // The loop above only shows that the two functions agree; this pins their answer for a flat cell
  // to false.
  for (int at : c.flatAt) EXPECT_FALSE(level[static_cast<std::size_t>(at)]) << "cell " << at;
}

// Nine cells are two groups of four and one over, 250 is no multiple of 4, a cell of 1008 among
// cells of 252 puts unequal lengths side by side, and the empty batch must give an empty result.
INSTANTIATE_TEST_SUITE_P(
    Batches, NormaliseCellsTest,
    testing::Values(NormaliseCase{"one", {252}}, NormaliseCase{"four", {252, 252, 252, 252}},
                    NormaliseCase{"nine_fine_cells", std::vector<int>(9, 1008)},
                    NormaliseCase{"eight_with_flat_ones", std::vector<int>(8, 252), {1, 6}},
                    NormaliseCase{"lengths_not_in_fours", {250, 250, 250, 250}},
                    NormaliseCase{"mixed_lengths", {252, 1008, 252, 252, 252}},
                    NormaliseCase{"none", {}}),
    [](const testing::TestParamInfo<NormaliseCase>& param) { return std::string(param.param.name); });

// The mean is 2.5, leaving -1.5, -0.5, 0.5 and 1.5; their squares add up to 5, so the scale is one
// over the root of 5. The comparison is exact, so the expectation multiplies by a float
// reciprocal: dividing instead could differ in the last bit.
TEST(NormaliseCell, CentresAndScalesToUnitLength) {
  std::vector<float> cell = {1, 2, 3, 4};
  ASSERT_TRUE(normaliseCell(cell));
  const float inv = 1.0F / std::sqrt(5.0F);
  EXPECT_EQ(cell, (std::vector<float>{-1.5F * inv, -0.5F * inv, 0.5F * inv, 1.5F * inv}));
}

}  // namespace
}  // namespace ardenlume::platform
