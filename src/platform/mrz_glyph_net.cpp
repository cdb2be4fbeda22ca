/*
 * Runs a two-layer network over batches of cells and moves its weights to and from disk. Loading
 * ends in fromWeights, where shapes and values are checked, so judge indexes the matrices without
 * checks of its own. In judge the cells pass through layerSums twice, the hidden results serving
 * as the second call's inputs, before a scale and shift per glyph give the scores.
 */
#include "platform/mrz_glyph_net.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "platform/cell_dots.hpp"
#include "platform/resource_location.hpp"

namespace ardenlume::platform {
namespace {

constexpr const char* kFileName = "mrz-glyph-net.yml.gz";

bool rowOf(const cv::Mat& m, int cols) { return m.type() == CV_32F && m.rows == 1 && m.cols == cols; }

// 1.7159 tanh(s / 3) for every sum in place, as 1 - 2 / (e^(2s/3) + 1) on
// one vector exponential: a call to tanh per value costs more than the sums.
void squash(std::vector<float>& sums) {
  for (float& s : sums) s *= 2.0F / 3.0F;
  // The matrix header borrows the vector's memory, so the exponential is written straight back
  // into the sums. A sum of 3 is first scaled to 2, then becomes e^2 = 7.389, and ends as 1.7159 *
  // (1 - 2 / 8.389) = 1.307.
  cv::Mat view(1, static_cast<int>(sums.size()), CV_32F, sums.data());
  cv::exp(view, view);
  for (float& s : sums) s = 1.7159F * (1.0F - 2.0F / (s + 1.0F));
}

// Each row of `layer` against each of the inputs, four inputs a pass.
void layerSums(const std::vector<const float*>& inputs, const cv::Mat& layer, const cv::Mat& bias,
               std::vector<std::vector<float>>& sums) {
  sums.assign(inputs.size(), std::vector<float>(static_cast<std::size_t>(layer.rows)));
  std::vector<const float*> rows;
  for (int r = 0; r < layer.rows; ++r) rows.push_back(layer.ptr<float>(r));
  for (std::size_t from = 0; from < inputs.size(); from += kCellsPerPass) {
    // The last pass may be short: at four a pass, ten inputs leave two for the third, and only
    // those two results are stored.
    const std::size_t count = std::min(kCellsPerPass, inputs.size() - from);
    const auto pass = passFrom(inputs, from);
    cellDotsEach(pass, rows, layer.cols, [&](std::size_t r, const auto& dots) {
      for (std::size_t k = 0; k < count; ++k) sums[from + k][r] = dots[k] + bias.at<float>(0, static_cast<int>(r));
    });
    for (std::size_t k = 0; k < count; ++k) squash(sums[from + k]);
  }
}

}  // namespace

std::shared_ptr<const MrzGlyphNet> MrzGlyphNet::fromWeights(Weights w, int inputs) {
  const int hidden = w.hidden.rows;
  // The hidden size is taken from the weights and the rest must agree with it: 252 inputs and 40
  // hidden rows need matrices of 40 x 252 and 37 x 40.
  if (w.hidden.type() != CV_32F || w.hidden.cols != inputs || hidden < 1 || w.output.type() != CV_32F ||
      w.output.rows != kMrzGlyphCount || w.output.cols != hidden || !rowOf(w.hiddenBias, hidden) ||
      !rowOf(w.outputBias, kMrzGlyphCount) || !rowOf(w.outputScale, kMrzGlyphCount) ||
      !rowOf(w.outputShift, kMrzGlyphCount) || !w.hidden.isContinuous() || !w.output.isContinuous()) {
    return nullptr;
  }
  for (const cv::Mat* m : {&w.hidden, &w.hiddenBias, &w.output, &w.outputBias, &w.outputScale, &w.outputShift}) {
    // A single NaN or infinity would spread through the sums into scores that cannot be ranked.
    if (!cv::checkRange(*m)) return nullptr;
  }
  return std::shared_ptr<const MrzGlyphNet>(new MrzGlyphNet(std::move(w)));
}

std::shared_ptr<const MrzGlyphNet> MrzGlyphNet::load(const std::filesystem::path& file, int inputs) {
  std::error_code ec;
  if (file.empty() || !std::filesystem::is_regular_file(file, ec)) return nullptr;
  try {
    cv::FileStorage fs(file.string(), cv::FileStorage::READ);
    if (!fs.isOpened()) return nullptr;
    Weights w;
    // A key absent from the file leaves its matrix empty, which is not CV_32F and so fails the
    // checks in fromWeights.
    fs["hidden"] >> w.hidden;
    fs["hiddenBias"] >> w.hiddenBias;
    fs["output"] >> w.output;
    fs["outputBias"] >> w.outputBias;
    fs["outputScale"] >> w.outputScale;
    fs["outputShift"] >> w.outputShift;
    return fromWeights(std::move(w), inputs);
  } catch (const cv::Exception&) {
    return nullptr;
  }
}

bool MrzGlyphNet::save(const std::filesystem::path& file) const {
  try {
    cv::FileStorage fs(file.string(), cv::FileStorage::WRITE);
    if (!fs.isOpened()) return false;
    // The keys must stay the same as those load reads.
    fs << "hidden" << w_.hidden << "hiddenBias" << w_.hiddenBias << "output" << w_.output << "outputBias"
       << w_.outputBias << "outputScale" << w_.outputScale << "outputShift" << w_.outputShift;
    return true;
  } catch (const cv::Exception&) {
    return false;
  }
}

std::filesystem::path MrzGlyphNet::find() {
  const std::filesystem::path path = kitResourceDirectory().parent_path() / kFileName;
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) ? path : std::filesystem::path();
}

std::vector<MrzCellScores> MrzGlyphNet::judge(const std::vector<const float*>& cells) const {
  std::vector<std::vector<float>> hidden, out;
  layerSums(cells, w_.hidden, w_.hiddenBias, hidden);
  // These point into the hidden results, which must not be resized until the second layer is
  // summed.
  std::vector<const float*> hiddenRows;
  for (const auto& h : hidden) hiddenRows.push_back(h.data());
  layerSums(hiddenRows, w_.output, w_.outputBias, out);
  std::vector<MrzCellScores> scores(cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      const auto k = static_cast<std::size_t>(g);
      // Plain scaling with no softmax, so a cell's scores need not add up to one.
      scores[i][k] = out[i][k] * w_.outputScale.at<float>(0, g) + w_.outputShift.at<float>(0, g);
    }
  }
  return scores;
}

}  // namespace ardenlume::platform
