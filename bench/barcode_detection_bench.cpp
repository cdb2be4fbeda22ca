// Barcode detection per 1920 x 1080 camera frame, on one core, as a ratio to
// the 33 ms between frames at 30 frames per second (below 1 keeps up).
// For one core: taskset -c 0 build/bench/barcode_detection_bench

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

#include "devkit/synthetic_barcode.hpp"
#include "devkit/synthetic_document.hpp"
#include "platform/zxing_barcode_detector.hpp"

namespace {

using namespace ardenlume;
using platform::BarcodeFormat;

// Each benchmark keeps its frame in a function-local static and passes it to one shared loop,
// which runs a single detector over it for the four listed formats. The loop reads the thread's
// processor clock before and after, and publishes the result as a counter beside the library's own
// times. The number of codes from the last iteration is checked against the expected one, so a
// quick run that misses the code is reported as an error and not as a good time.
constexpr double kFrameInterval = 1.0 / 30;

const std::vector<BarcodeFormat> kAllFormats = {BarcodeFormat::ean8, BarcodeFormat::ean13, BarcodeFormat::pdf417,
                                                BarcodeFormat::qr};

platform::ImagePtr emptyFrame() {
  devkit::FramePlacement placement;
  placement.documentWidth = 1100;
  return devkit::placeInFrame(devkit::renderIdCardBack(devkit::DocumentHolder{}, 12), placement).image;
}

// This clock counts only the calling thread, so waiting for the core is left out, and so is work
// done on other threads.
double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void detectIn(benchmark::State& state, const platform::ImagePtr& frame, std::size_t expected) {
  platform::ZxingBarcodeDetector detector;
  std::size_t found = 0;
  const double start = threadCpuSeconds();
  for (auto _ : state) {
    auto codes = detector.detect(*frame, kAllFormats);
    found = codes.size();
    benchmark::DoNotOptimize(codes);
  }
  // Seconds per frame, the unit of kFrameInterval: 0.010 s per frame gives a ratio of 0.010 /
  // 0.0333 = 0.3.
  const double perFrame = (threadCpuSeconds() - start) / static_cast<double>(state.iterations());
  if (found != expected) state.SkipWithError("unexpected number of codes");
  // Processor time per frame over the frame interval: below 1 keeps up.
  state.counters["frame_ratio"] = perFrame / kFrameInterval;
}

void BM_FrameWithPdf417(benchmark::State& state) {
  // Built before detectIn starts its clock, and kept when the library calls the function again
  // with more iterations.
  static const auto frame = devkit::photographedBarcode(
      BarcodeFormat::pdf417, devkit::bytesOf("ID;OMN;البلوشي;سعيد;12345678;01/02/1985;M;01/02/2030"));
  detectIn(state, frame, 1);
}

void BM_FrameWithQr(benchmark::State& state) {
  static const auto frame =
      devkit::photographedBarcode(BarcodeFormat::qr, devkit::bytesOf("أحمد#حداد#عمر#ليلى#1990-01-02#دمشق#2015-03-04#"
                                                                    "2025-03-04#N0123456#01234567890"));
  detectIn(state, frame, 1);
}

void BM_FrameWithEan13(benchmark::State& state) {
  static const auto frame = devkit::photographedBarcode(BarcodeFormat::ean13, devkit::bytesOf("4006381333931"), 6);
  detectIn(state, frame, 1);
}

void BM_FrameWithoutCode(benchmark::State& state) {
  static const auto frame = emptyFrame();
  detectIn(state, frame, 0);
}

#define FRAME_BENCH(name) BENCHMARK(name)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)
FRAME_BENCH(BM_FrameWithPdf417);
FRAME_BENCH(BM_FrameWithQr);
FRAME_BENCH(BM_FrameWithEan13);
FRAME_BENCH(BM_FrameWithoutCode);

}  // namespace

BENCHMARK_MAIN();
