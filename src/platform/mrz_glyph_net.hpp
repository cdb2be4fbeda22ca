#pragma once
// A small network trained at build time on many drawings of the OCR-B glyphs
// (tools/glyph-net): stroke weights, shifts, shears, blurs, resolutions and
// noise far beyond the few reference styles. It settles the calls the
// references leave close (0 and O, 8 and S, H and N).
//
// One hidden layer; both layers squash their sums with 1.7159 tanh(s / 3),
// and the outputs are then scaled per glyph. Inputs are a cell brought to
// zero mean and unit length (MrzGlyphClassifier::kWidth x kHeight).

#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

class MrzGlyphNet {
 public:
  struct Weights {
    cv::Mat hidden;        // hidden x inputs, CV_32F
    cv::Mat hiddenBias;    // 1 x hidden
    cv::Mat output;        // kMrzGlyphCount x hidden
    cv::Mat outputBias;    // 1 x kMrzGlyphCount
    cv::Mat outputScale;   // 1 x kMrzGlyphCount
    cv::Mat outputShift;   // 1 x kMrzGlyphCount
  };

  // Nothing when the shapes do not fit together or the inputs are not `inputs`.
  [[nodiscard]] static std::shared_ptr<const MrzGlyphNet> fromWeights(Weights weights, int inputs);
  // Nothing when the file is missing, unreadable or of other shapes.
  [[nodiscard]] static std::shared_ptr<const MrzGlyphNet> load(const std::filesystem::path& file, int inputs);
  [[nodiscard]] bool save(const std::filesystem::path& file) const;
  // share/ardenlume/mrz-glyph-net.yml.gz beside the kit's resources; empty
  // when it is not there.
  [[nodiscard]] static std::filesystem::path find();

  // The outputs for each cell, higher for a likelier glyph. Each cell is
  // summed on its own, in a fixed order: it gets the same outputs whatever
  // batch it comes in.
  [[nodiscard]] std::vector<MrzCellScores> judge(const std::vector<const float*>& cells) const;

 private:
  explicit MrzGlyphNet(Weights weights) : w_(std::move(weights)) {}
  Weights w_;
};

}  // namespace ardenlume::platform
