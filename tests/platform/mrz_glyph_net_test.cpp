// The glyph network's weights come from a file written at build time: a
// file of other shapes or with broken values must be refused, not read past
// its end. Its outputs follow the layers' formula, and a cell gets the same
// outputs whatever batch it comes in, as the classifier's scores do.

#include "platform/mrz_glyph_net.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>

#include "platform/mrz_glyph_classifier.hpp"

namespace ardenlume::platform {
namespace {

// One input per pixel of the classifier's window. The loaders take this count as an argument, so a
// network made for another cell size can be told apart.
constexpr int kInputs = MrzGlyphClassifier::kWidth * MrzGlyphClassifier::kHeight;

// Builds weights that fromWeights accepts: one row per hidden unit over the inputs, one row per
// glyph over the hidden units, and single-row biases, scales and shifts. The fixed seed gives the
// same weights on each run.
MrzGlyphNet::Weights randomWeights(int hidden, std::uint64_t seed = 3) {
  cv::RNG rng(seed);
  MrzGlyphNet::Weights w;
  w.hidden.create(hidden, kInputs, CV_32F);
  w.hiddenBias.create(1, hidden, CV_32F);
  w.output.create(kMrzGlyphCount, hidden, CV_32F);
  w.outputBias.create(1, kMrzGlyphCount, CV_32F);
  w.outputScale.create(1, kMrzGlyphCount, CV_32F);
  w.outputShift.create(1, kMrzGlyphCount, CV_32F);
  for (cv::Mat* m : {&w.hidden, &w.hiddenBias, &w.output, &w.outputBias, &w.outputScale, &w.outputShift}) {
    rng.fill(*m, cv::RNG::UNIFORM, -1.0, 1.0);
  }
  return w;
}

// The rows handed to judge are bare pointers into these vectors, so the returned value must
// outlive them.
std::vector<std::vector<float>> cells(int count) {
  cv::RNG rng(11);
  std::vector<std::vector<float>> out(static_cast<std::size_t>(count), std::vector<float>(kInputs));
  for (auto& cell : out) {
    for (float& v : cell) v = static_cast<float>(rng.uniform(-0.1, 0.1));
  }
  return out;
}

// Only makes up a path and creates nothing. The process id keeps test processes running side by
// side off each other's files.
std::filesystem::path scratch(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("ardenlume-net-" + std::to_string(::getpid()) + "-" + name);
}

// One way to break otherwise acceptable weights. Each case alters a single matrix, so a refusal
// can be put down to that change.
struct BadWeights {
  const char* name;
  std::function<void(MrzGlyphNet::Weights&)> spoil;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const BadWeights& b, std::ostream* os) { *os << b.name; }

class RefusesWeights : public ::testing::TestWithParam<BadWeights> {};

TEST_P(RefusesWeights, OfOtherShapesOrValues) {
  // The cases count on four hidden units: an output matrix 5 wide no longer meets them, a bias of
  // 3 is one short, and row 2 exists to take the NaN.
  auto w = randomWeights(4);
  GetParam().spoil(w);
  EXPECT_EQ(MrzGlyphNet::fromWeights(std::move(w), kInputs), nullptr);
}

// DoublePrecision keeps shape and values and changes only the element type. The names become part
// of the test names, so they may hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Spoilt, RefusesWeights,
    ::testing::Values(
        BadWeights{"InputsOfAnotherCell", [](auto& w) { w.hidden = cv::Mat(4, kInputs - 1, CV_32F, 0.0F); }},
        BadWeights{"OutputsOfAnotherSet", [](auto& w) { w.output = cv::Mat(kMrzGlyphCount - 1, 4, CV_32F, 0.0F); }},
        BadWeights{"LayersThatDoNotMeet", [](auto& w) { w.output = cv::Mat(kMrzGlyphCount, 5, CV_32F, 0.0F); }},
        BadWeights{"ShortBias", [](auto& w) { w.hiddenBias = cv::Mat(1, 3, CV_32F, 0.0F); }},
        BadWeights{"MissingScale", [](auto& w) { w.outputScale = cv::Mat(); }},
        BadWeights{"DoublePrecision", [](auto& w) { w.outputShift.convertTo(w.outputShift, CV_64F); }},
        BadWeights{"NotANumber",
                   [](auto& w) { w.hidden.template at<float>(2, 7) = std::numeric_limits<float>::quiet_NaN(); }},
        BadWeights{"Infinite",
                   [](auto& w) { w.outputBias.template at<float>(0, 3) = std::numeric_limits<float>::infinity(); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(MrzGlyphNet, FilesThatAreNoNetworkAreRefused) {
  const auto missing = scratch("missing.yml.gz");
  EXPECT_EQ(MrzGlyphNet::load(missing, kInputs), nullptr);
  const auto garbage = scratch("garbage.yml");
  // The temporary stream closes at the end of this statement, so the unclosed list is on disk
  // before load reads it.
  std::ofstream(garbage) << "%YAML:1.0\nhidden: [1, 2\n";
  EXPECT_EQ(MrzGlyphNet::load(garbage, kInputs), nullptr);
  const auto other = scratch("other.yml.gz");
  ASSERT_TRUE(MrzGlyphNet::fromWeights(randomWeights(4), kInputs)->save(other));
  // The file itself is sound; only the number of inputs asked for differs, by one.
  EXPECT_EQ(MrzGlyphNet::load(other, kInputs + 1), nullptr);
  // A directory exists as a path but holds no weights to read.
  EXPECT_EQ(MrzGlyphNet::load(std::filesystem::temp_directory_path(), kInputs), nullptr);
  std::filesystem::remove(garbage);
  std::filesystem::remove(other);
}

TEST(MrzGlyphNet, SavedWeightsGiveTheSameOutputs) {
  const auto net = MrzGlyphNet::fromWeights(randomWeights(9), kInputs);
  const auto file = scratch("saved.yml.gz");
  ASSERT_TRUE(net->save(file));
  const auto loaded = MrzGlyphNet::load(file, kInputs);
  // Removed before the assertion, so a failed load leaves no file behind.
  std::filesystem::remove(file);
  ASSERT_NE(loaded, nullptr);
  const auto batch = cells(3);
  const std::vector<const float*> rows = {batch[0].data(), batch[1].data(), batch[2].data()};
  // Compared without tolerance: saving must keep each weight exactly.
  EXPECT_EQ(loaded->judge(rows), net->judge(rows));
}

TEST(MrzGlyphNet, OutputsFollowTheLayers) {
  // One hidden unit summing three times the first input; every glyph's
  // output reads it with its own weight, bias, scale and shift.
  MrzGlyphNet::Weights w;
  w.hidden = cv::Mat(1, kInputs, CV_32F, 0.0F);
  w.hidden.at<float>(0, 0) = 3.0F;
  w.hiddenBias = cv::Mat(1, 1, CV_32F, 0.5F);
  w.output = cv::Mat(kMrzGlyphCount, 1, CV_32F, 0.0F);
  w.outputBias = cv::Mat(1, kMrzGlyphCount, CV_32F, 0.0F);
  w.outputScale = cv::Mat(1, kMrzGlyphCount, CV_32F, 1.0F);
  w.outputShift = cv::Mat(1, kMrzGlyphCount, CV_32F, 0.0F);
  // Only glyph 5 gets a weight; glyph 0 keeps zero weight, bias and shift, so its output must be
  // 0.
  w.output.at<float>(5, 0) = 2.0F;
  w.outputBias.at<float>(0, 5) = -0.25F;
  w.outputScale.at<float>(0, 5) = 0.5F;
  w.outputShift.at<float>(0, 5) = 0.125F;
  const auto net = MrzGlyphNet::fromWeights(std::move(w), kInputs);
  ASSERT_NE(net, nullptr);
  std::vector<float> cell(kInputs, 0.0F);
  cell[0] = 0.5F;
  const auto out = net->judge({cell.data()});
  ASSERT_EQ(out.size(), 1U);
  // By hand: the hidden sum is 3 * 0.5 + 0.5 = 2, and 1.7159 * tanh(2 / 3) is about 1.0. Glyph 5
  // then sums 2 * 1.0 - 0.25 = 1.75, which gives about 0.901, halved by the scale and shifted to
  // about 0.5755.
  const double hidden = 1.7159 * std::tanh((3.0 * 0.5 + 0.5) / 3.0);
  EXPECT_NEAR(out[0][5], 0.5 * 1.7159 * std::tanh((2.0 * hidden - 0.25) / 3.0) + 0.125, 1e-5);
  EXPECT_NEAR(out[0][0], 0.0, 1e-6);
}

TEST(MrzGlyphNet, ACellGetsTheSameOutputsInAnyBatch) {
  const auto net = MrzGlyphNet::fromWeights(randomWeights(13), kInputs);
  const auto batch = cells(7);
  std::vector<const float*> rows;
  // Taken by reference, since a pointer into a copy would dangle after each turn of the loop.
  for (const auto& c : batch) rows.push_back(c.data());
  const auto together = net->judge(rows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Exact equality is meant: floating-point sums depend on the order of adding, so a batch of
    // one must be computed just as a batch of seven.
    EXPECT_EQ(net->judge({rows[i]})[0], together[i]) << "cell " << i;
  }
}

// The build trains the network and places it where the kit looks for it.
TEST(MrzGlyphNet, TheBuiltNetworkIsFoundBesideTheResources) {
  const auto file = MrzGlyphNet::find();
  ASSERT_FALSE(file.empty()) << "the build places mrz-glyph-net.yml.gz in share/ardenlume";
  // Being found is not enough: the trained network must also fit the classifier's present window
  // size.
  EXPECT_NE(MrzGlyphNet::load(file, kInputs), nullptr);
}

}  // namespace
}  // namespace ardenlume::platform
