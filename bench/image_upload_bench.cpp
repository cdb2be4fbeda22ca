// Preparing a 12-megapixel photo for upload (shrink to 1 MB, then the JPEG in
// base64) against the floor of one plain JPEG encode at quality 100.

#include <benchmark/benchmark.h>

#include "devkit/synthetic_document.hpp"
#include "extensions/image_helpers.hpp"

namespace {

using namespace ardenlume;

const platform::ImagePtr& photo() {
  static const platform::ImagePtr image = [] {
    devkit::FramePlacement placement;
    placement.frameWidth = 4032;
    placement.frameHeight = 3024;
    placement.documentWidth = 3000;
    placement.rotationDegrees = -3;
    placement.noise = 3.0;
    return devkit::placeInFrame(devkit::renderPassportPage(devkit::DocumentHolder{}, 24), placement).image;
  }();
  return image;
}

void BM_JpegEncodeQuality100(benchmark::State& state) {
  const auto& image = photo();
  for (auto _ : state) benchmark::DoNotOptimize(image->jpegData(1.0));
}

void BM_CompressedToMegabytesAndBase64(benchmark::State& state) {
  const auto& image = photo();
  for (auto _ : state) benchmark::DoNotOptimize(platform::jpegBase64(compressedToMegabytes(image, 1)));
}

BENCHMARK(BM_JpegEncodeQuality100)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_CompressedToMegabytesAndBase64)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
