// Trains the glyph network the MRZ reader settles close calls with, on
// drawings of the installed OCR-B font, and writes its weights:
//
//   ardenlume-train-glyph-net OUT [--per-glyph N] [--epochs N] [--hidden N] [--rate R]
//
// The same font and options give the same weights: the drawings come from a
// fixed seed and the training runs on one thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <opencv2/core/utility.hpp>
#include <opencv2/ml.hpp>
#include <string>
#include <vector>

#include "glyph_samples.hpp"
#include "platform/mrz_glyph_classifier.hpp"
#include "platform/mrz_glyph_net.hpp"

namespace {

using ardenlume::platform::kMrzGlyphCount;
using ardenlume::platform::MrzGlyphClassifier;
using ardenlume::platform::MrzGlyphDrawing;
using ardenlume::platform::MrzGlyphNet;

// Length of one drawing row. In OpenCV's first weight matrix it is also the index of the extra row
// after the inputs, which holds the biases.
constexpr int kInputs = MrzGlyphClassifier::kWidth * MrzGlyphClassifier::kHeight;

struct Options {
  std::string out;
  int perGlyph = 1500;
  int epochs = 60;
  int hidden = 192;
  double rate = 0.002;
};

// Rows of drawings, glyph after glyph, and the network's targets for them.
void drawSamples(const MrzGlyphDrawing& drawing, int perGlyph, std::uint64_t seed, cv::Mat& samples,
                 cv::Mat& targets, std::vector<int>& glyphs) {
  // One generator runs through all glyphs, so each drawing depends on those before it: another
  // perGlyph or glyph order changes the later drawings too.
  cv::RNG rng(seed);
  for (int g = 0; g < kMrzGlyphCount; ++g) {
    for (int n = 0; n < perGlyph; ++n) {
      const cv::Mat row = ardenlume::tools::drawGlyphSample(drawing, g, rng);
      // A flat drawing is skipped without a replacement, so a glyph can end up with fewer than
      // perGlyph rows. Skipping before the pushes keeps row r of samples, targets and glyphs about
      // the same drawing.
      if (row.empty()) continue;
      samples.push_back(row);
      cv::Mat target(1, kMrzGlyphCount, CV_32F, cv::Scalar(-1.0F));
      target.at<float>(0, g) = 1.0F;
      targets.push_back(target);
      glyphs.push_back(g);
    }
  }
}

// The trained layers with the input scaling folded into the first.
std::shared_ptr<const MrzGlyphNet> exported(const cv::ml::ANN_MLP& model) {
  // For three layers OpenCV keeps the input scaling at index 0, the two weight matrices at 1 and 2
  // and the output scaling at 3, all as doubles. Both scalings hold a factor and a shift for each
  // value, side by side.
  cv::Mat inScale = model.getWeights(0), first = model.getWeights(1), second = model.getWeights(2),
          outScale = model.getWeights(3);
  const int hidden = first.cols;
  MrzGlyphNet::Weights w;
  w.hidden.create(hidden, kInputs, CV_32F);
  w.hiddenBias.create(1, hidden, CV_32F);
  // A weight v on a scaled input is v * (x * scale + shift), so v * scale becomes the new weight
  // and v * shift moves into the bias. With v = 2, scale = 0.5, shift = 3 and bias 1, the new
  // weight is 1 and the new bias 7; x = 4 gives 11 either way.
  for (int j = 0; j < hidden; ++j) {
    double bias = first.at<double>(kInputs, j);
    for (int i = 0; i < kInputs; ++i) {
      w.hidden.at<float>(j, i) = static_cast<float>(first.at<double>(i, j) * inScale.at<double>(0, 2 * i));
      bias += first.at<double>(i, j) * inScale.at<double>(0, 2 * i + 1);
    }
    w.hiddenBias.at<float>(0, j) = static_cast<float>(bias);
  }
  // OpenCV stores one column per output; the transpose gives one row per output, the layout the
  // hidden weights above have too. The last row, the biases, is left out here and copied next.
  cv::Mat(second.rowRange(0, hidden).t()).convertTo(w.output, CV_32F);
  second.row(hidden).convertTo(w.outputBias, CV_32F);
  w.outputScale.create(1, kMrzGlyphCount, CV_32F);
  w.outputShift.create(1, kMrzGlyphCount, CV_32F);
  for (int g = 0; g < kMrzGlyphCount; ++g) {
    w.outputScale.at<float>(0, g) = static_cast<float>(outScale.at<double>(0, 2 * g));
    w.outputShift.at<float>(0, g) = static_cast<float>(outScale.at<double>(0, 2 * g + 1));
  }
  return MrzGlyphNet::fromWeights(std::move(w), kInputs);
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int* value = a == "--per-glyph" ? &o.perGlyph : a == "--epochs" ? &o.epochs : a == "--hidden" ? &o.hidden : nullptr;
    // When --rate is the last argument this test fails, and the final branch refuses it as an
    // unknown option.
    if (a == "--rate" && i + 1 < argc) {
      o.rate = std::atof(argv[++i]);
      // Written as a negation so that NaN is refused as well; text that is no number reads as 0
      // and fails too.
      if (!(o.rate > 0)) return false;
    } else if (value != nullptr) {
      if (++i == argc) return false;
      *value = std::atoi(argv[i]);
      if (*value < 1) return false;
    } else if (o.out.empty() && !a.starts_with("--")) {
      o.out = a;
    } else {
      return false;
    }
  }
  return !o.out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s OUT [--per-glyph N] [--epochs N] [--hidden N] [--rate R]\n", argv[0]);
    return 2;
  }
  const auto drawing = MrzGlyphDrawing::load(MrzGlyphClassifier::findFont());
  if (!drawing) {
    std::fprintf(stderr, "the OCR-B font (fonts-ocr-b) is missing or cannot be drawn with\n");
    return 1;
  }
  cv::setNumThreads(1);
  const auto start = std::chrono::steady_clock::now();
  cv::Mat samples, targets;
  std::vector<int> glyphs;
  drawSamples(*drawing, options.perGlyph, 1, samples, targets, glyphs);
  auto model = cv::ml::ANN_MLP::create();
  model->setLayerSizes(std::vector<int>{kInputs, options.hidden, kMrzGlyphCount});
  // The exported network has to apply this same function with OpenCV's default parameters; the
  // drift measured below shows any difference.
  model->setActivationFunction(cv::ml::ANN_MLP::SIGMOID_SYM);
  model->setTrainMethod(cv::ml::ANN_MLP::BACKPROP, options.rate, 0.1);
  model->setTermCriteria(cv::TermCriteria(cv::TermCriteria::MAX_ITER, options.epochs, 0));
  if (!model->train(cv::ml::TrainData::create(samples, cv::ml::ROW_SAMPLE, targets))) {
    std::fprintf(stderr, "training failed\n");
    return 1;
  }
  const auto net = exported(*model);
  if (!net) {
    std::fprintf(stderr, "the trained network has unexpected shapes or values\n");
    return 1;
  }
  // Fresh drawings: the exported layers must give what OpenCV's model gives,
  // and most of them must be read right, or the training went wrong.
  cv::Mat checks, checkTargets;
  std::vector<int> checkGlyphs;
  // A seed other than the training one, so that accuracy is measured on drawings the model was not
  // trained on.
  drawSamples(*drawing, 100, 2, checks, checkTargets, checkGlyphs);
  cv::Mat predicted;
  model->predict(checks, predicted);
  std::vector<const float*> rows;
  // These pointers lead into checks, which must stay unchanged until judge has returned.
  for (int r = 0; r < checks.rows; ++r) rows.push_back(checks.ptr<float>(r));
  const auto judged = net->judge(rows);
  int right = 0;
  double drift = 0;
  for (std::size_t r = 0; r < judged.size(); ++r) {
    const auto& s = judged[r];
    right += std::max_element(s.begin(), s.end()) - s.begin() == checkGlyphs[r];
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      // Keeps the worst difference over all drawings and outputs, so a single wrong weight is not
      // averaged away.
      drift = std::max(drift, std::abs(static_cast<double>(s[static_cast<std::size_t>(g)]) -
                                       predicted.at<float>(static_cast<int>(r), g)));
    }
  }
  const double accuracy = static_cast<double>(right) / static_cast<double>(judged.size());
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("glyph network: %d drawings, %d hidden, %d epochs, %.0f s; fresh drawings read right %.2f %%, "
              "largest difference to OpenCV's outputs %.2g\n",
              samples.rows, options.hidden, options.epochs, seconds, 100 * accuracy, drift);
  // Drift tests the export and accuracy the training, and either alone stops the writing: 95 %
  // read right with a drift of 0.002 is still refused. Leaving before save keeps an earlier file
  // at that path as it was.
  if (drift > 1e-3 || accuracy < 0.9) {
    std::fprintf(stderr, "the trained network does not hold up: not written\n");
    return 1;
  }
  if (!net->save(options.out)) {
    std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
    return 1;
  }
  return 0;
}
