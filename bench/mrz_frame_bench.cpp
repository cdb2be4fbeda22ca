// Per-frame cost of the machine-readable-zone path on a 1920 x 1080 camera
// frame: crop to the cut-out, face check, text band, recognition.
// For one core: taskset -c 0 env OMP_THREAD_LIMIT=1 build/bench/mrz_frame_bench

#include <benchmark/benchmark.h>

#include <memory>
#include <opencv2/core/utility.hpp>

#include "capture/mrz_lines.hpp"
#include "capture/ocr_helper.hpp"
#include "capture/text_region.hpp"
#include "devkit/synthetic_document.hpp"
#include "extensions/image_helpers.hpp"
#include "platform/haar_face_detector.hpp"
#include "platform/opencv_image.hpp"
#include "platform/tesseract_text_recognizer.hpp"
#include "support/test_environment.hpp"

namespace {

using namespace ardenlume;

struct Scene {
  devkit::SyntheticFrame frame;
  cv::Rect cutOut;
  std::shared_ptr<platform::TesseractTextRecognizer> recognizer = std::make_shared<platform::TesseractTextRecognizer>();
  platform::HaarFaceDetector faces{platform::HaarFaceDetector::findCascade(testing::resourceDirectory())};

  Scene() {
    devkit::FramePlacement placement;
    placement.documentWidth = 1300;
    placement.rotationDegrees = 2;
    frame = devkit::placeInFrame(devkit::renderPassportPage(devkit::DocumentHolder{}, 10), placement);
    // The camera's cut-out: the page and a margin.
    cutOut = cv::Rect(280, 60, 1360, 960);
  }

  platform::ImagePtr crop() const { return platform::imageFromMat(platform::matView(*frame.image)(cutOut)); }
};

Scene& scene() {
  // One core: OpenCV's own worker threads off as well.
  static const bool singleThreaded = (cv::setNumThreads(1), true);
  (void)singleThreaded;
  static Scene instance;
  return instance;
}

void BM_FaceCheck(benchmark::State& state) {
  auto& s = scene();
  const auto image = s.crop();
  for (auto _ : state) benchmark::DoNotOptimize(cropFace(image, s.faces));
}

void BM_TextBand(benchmark::State& state) {
  auto& s = scene();
  const auto image = s.crop();
  for (auto _ : state) {
    detectTextRegion(image, *s.recognizer, [](platform::ImagePtr band) { benchmark::DoNotOptimize(band); });
  }
}

void BM_Recognition(benchmark::State& state) {
  auto& s = scene();
  platform::ImagePtr band;
  detectTextRegion(s.crop(), *s.recognizer, [&](platform::ImagePtr b) { band = std::move(b); });
  if (!band) return state.SkipWithError("no text band");
  for (auto _ : state) {
    auto helper = OcrHelper::make(s.recognizer, false);
    helper->recognize(band, [](ArdenlumeNetworkResult<RecognitionCandidates> result) {
      checkMRZText(result, [](bool found) { benchmark::DoNotOptimize(found); });
    });
  }
}

void BM_MrzFramePath(benchmark::State& state) {
  auto& s = scene();
  bool found = false;
  for (auto _ : state) {
    const auto image = s.crop();
    if (!cropFace(image, s.faces)) continue;
    detectTextRegion(image, *s.recognizer, [&](platform::ImagePtr band) {
      if (!band) return;
      auto helper = OcrHelper::make(s.recognizer, false);
      helper->recognize(band, [&](ArdenlumeNetworkResult<RecognitionCandidates> result) {
        checkMRZText(result, [&](bool ok) { found = ok; });
      });
    });
  }
  if (!found) state.SkipWithError("the zone was not read");
}

#define FRAME_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true)
FRAME_BENCH(BM_FaceCheck);
FRAME_BENCH(BM_TextBand);
FRAME_BENCH(BM_Recognition);
FRAME_BENCH(BM_MrzFramePath);

}  // namespace

BENCHMARK_MAIN();
