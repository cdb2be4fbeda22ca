// Preparing photos for upload and cropping camera frames, each against the
// way it was done before: the upload encoded a fitting image twice (once to
// measure, once to send), and every crop copied its pixels. The counters
// report encodes and pixel copies per iteration.

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>

#include "devkit/synthetic_document.hpp"
#include "extensions/image_helpers.hpp"
#include "platform/image_counters.hpp"
#include "platform/image_crop.hpp"
#include "platform/opencv_image.hpp"

namespace {

using namespace ardenlume;

// Renders a passport page into a frame of a given size, slightly rotated and noisy, as the source
// image for the benchmarks below. The upload benchmarks pass a strategy to runUpload, which
// applies it to the same image in each iteration; the crop benchmarks walk one list of rectangles
// in two ways. Both kinds read the image counters before their loop and hand those readings to
// reportCounters, which turns the growth into a figure per iteration. The images are
// function-local statics, so each is rendered once and shared by the benchmarks that use it.
platform::ImagePtr framed(int width, int height, int documentWidth) {
  devkit::FramePlacement placement;
  placement.frameWidth = width;
  placement.frameHeight = height;
  placement.documentWidth = documentWidth;
  placement.rotationDegrees = -3;
  placement.noise = 3.0;
  return devkit::placeInFrame(devkit::renderPassportPage(devkit::DocumentHolder{}, 24), placement).image;
}

// A 12-megapixel photo, well over the 1 MB limit, and a page that fits.
const platform::ImagePtr& photo() {
  static const platform::ImagePtr image = framed(4032, 3024, 3000);
  return image;
}
const platform::ImagePtr& page() {
  static const platform::ImagePtr image = framed(1000, 700, 900);
  return image;
}

// The counters run on for the whole process, so only their growth since the caller's readings
// belongs to this benchmark: 60 more encodes over 30 iterations is reported as 2.
void reportCounters(benchmark::State& state, std::uint64_t encodesBefore, std::uint64_t copiesBefore) {
  const auto& counters = platform::imageCounters();
  const double n = static_cast<double>(state.iterations());
  state.counters["encodes"] = static_cast<double>(counters.jpegEncodes.load() - encodesBefore) / n;
  state.counters["copies"] = static_cast<double>(counters.pixelCopies.load() - copiesBefore) / n;
}

// The image arrives already built, as an argument, so rendering it falls outside both the timed
// loop and the counter readings taken here.
template <typename Prepare>
void runUpload(benchmark::State& state, const platform::ImagePtr& image, Prepare prepare) {
  const auto& counters = platform::imageCounters();
  const auto encodes = counters.jpegEncodes.load();
  const auto copies = counters.pixelCopies.load();
  for (auto _ : state) benchmark::DoNotOptimize(prepare(image));
  reportCounters(state, encodes, copies);
}

std::string measuredThenEncoded(const platform::ImagePtr& image) {
  return platform::jpegBase64(compressedToMegabytes(image, 1)).value_or("");
}
std::string encodedOnce(const platform::ImagePtr& image) {
  // No JPEG gives an empty string, just as value_or does in measuredThenEncoded, so both
  // strategies return the same kind of result to runUpload.
  const auto jpeg = jpegForUpload(image, 1);
  return jpeg ? platform::base64Encode(*jpeg) : std::string();
}

void BM_JpegEncodeQuality100(benchmark::State& state) {
  // The cost of a single encode at full quality, a yardstick for the upload times that follow.
  runUpload(state, photo(), [](const platform::ImagePtr& image) { return image->jpegData(1.0); });
}
void BM_UploadPhotoMeasuredThenEncoded(benchmark::State& state) { runUpload(state, photo(), measuredThenEncoded); }
void BM_UploadPhotoEncodedOnce(benchmark::State& state) { runUpload(state, photo(), encodedOnce); }
void BM_UploadPageMeasuredThenEncoded(benchmark::State& state) { runUpload(state, page(), measuredThenEncoded); }
void BM_UploadPageEncodedOnce(benchmark::State& state) { runUpload(state, page(), encodedOnce); }

// The crops of one delivered MRZ frame: the cut-out, the face box inside it,
// the text band, and the page handed to the flow.
const std::vector<Rect>& frameCrops() {
  // Each rectangle is applied to the full 1920 x 1080 frame, not to the crop before it, and must
  // lie inside it because cv::Mat asserts on a region that does not: the last one ends at x = 1820
  // and y = 1020.
  static const std::vector<Rect> rects = {
      {160, 90, 1600, 900}, {200, 150, 500, 650}, {0, 700, 1600, 180}, {100, 60, 1720, 960}};
  return rects;
}
const platform::ImagePtr& hdFrame() {
  static const platform::ImagePtr image = framed(1920, 1080, 1500);
  return image;
}

void BM_MrzFrameCropsCopied(benchmark::State& state) {
  const auto& counters = platform::imageCounters();
  const auto encodes = counters.jpegEncodes.load();
  const auto copies = counters.pixelCopies.load();
  for (auto _ : state) {
    for (const Rect& r : frameCrops()) {
      const cv::Rect box(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                         static_cast<int>(r.height));
      // Taking the region copies no pixels by itself: cv::Mat returns a header that points into
      // the same buffer and keeps the full frame's row step.
      const cv::Mat region = platform::matView(*hdFrame())(box);
      benchmark::DoNotOptimize(platform::imageFromMat(region));
    }
  }
  reportCounters(state, encodes, copies);
}

void BM_MrzFrameCropsAsViews(benchmark::State& state) {
  const auto& counters = platform::imageCounters();
  const auto encodes = counters.jpegEncodes.load();
  const auto copies = counters.pixelCopies.load();
  for (auto _ : state) {
    // One iteration makes all four crops, as in the copying benchmark, so times and counters of
    // the two compare directly.
    for (const Rect& r : frameCrops()) benchmark::DoNotOptimize(platform::cropped(hdFrame(), r));
  }
  reportCounters(state, encodes, copies);
}

BENCHMARK(BM_JpegEncodeQuality100)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UploadPhotoMeasuredThenEncoded)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UploadPhotoEncodedOnce)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UploadPageMeasuredThenEncoded)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_UploadPageEncodedOnce)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MrzFrameCropsCopied)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_MrzFrameCropsAsViews)->Unit(benchmark::kMicrosecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
