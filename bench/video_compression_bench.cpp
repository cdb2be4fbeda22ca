// Compressing a one-second 1080p selfie clip (the settings the video screen
// uses) against the floor of decoding the same clip once.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/platform/video_compressor.hpp"
#include "support/video_fixture.hpp"

namespace {

using namespace ardenlume;

// Written on first use and shared by both benchmarks. The 30 frames at 30 per second make the
// one-second clip, and the process id in the name keeps parallel runs from overwriting each
// other's file.
const std::filesystem::path& clip() {
  static const std::filesystem::path file = [] {
    auto path = std::filesystem::temp_directory_path() / ("ardenlume-bench-clip-" + std::to_string(::getpid()) + ".mp4");
    if (!testing::writeTestClip(path, 1920, 1080, 30, 30)) std::abort();
    return path;
  }();
  return file;
}

void BM_DecodeClip1080p(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(testing::probeMovie(clip()));
}

void BM_CompressClip1080p(benchmark::State& state) {
  auto loop = std::make_shared<platform::MainRunLoop>();
  auto compressor = platform::makeFfmpegVideoCompressor(loop);
  platform::VideoCompressionSettings settings;
  settings.quality = platform::VideoQuality::veryHigh;
  settings.isMinBitRateCheckEnabled = false;
  settings.keepOriginalResolution = true;
  const auto destination = clip().parent_path() / ("ardenlume-bench-out-" + std::to_string(::getpid()) + ".mp4");
  for (auto _ : state) {
    bool done = false;
    // The started outcome only announces the work, so it must not end the wait; any other kind
    // does.
    auto handle = compressor->compress(clip(), destination, settings, nullptr, [&](const platform::CompressionOutcome& o) {
      if (o.kind != platform::CompressionOutcome::Kind::started) done = true;
    });
    // The outcome arrives through the loop handed to the compressor, so this thread has to run it
    // until done is set, for five minutes at most.
    loop->runUntil([&] { return done; }, std::chrono::minutes(5));
  }
  std::filesystem::remove(destination);
}

BENCHMARK(BM_DecodeClip1080p)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
// Wall-clock time is used because the thread waits in the loop, and its own CPU time would miss
// work done elsewhere.
BENCHMARK(BM_CompressClip1080p)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the shared clip can be deleted after the last
// benchmark.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(clip());
  return 0;
}
