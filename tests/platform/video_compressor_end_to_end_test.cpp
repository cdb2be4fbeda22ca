// The FFmpeg compressor and movie writer on real threads and real files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <filesystem>
#include <vector>

#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/platform/video_compressor.hpp"
#include "support/video_fixture.hpp"

namespace ardenlume::platform {
namespace {

// Gives each test a folder, a main loop and a compressor of its own; the clips and the compressed
// result go into that folder.
class VideoCompressorEndToEndTest : public ::testing::Test {
 protected:
  VideoCompressorEndToEndTest() {
    dir = std::filesystem::temp_directory_path() / ("ardenlume-compress-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  ~VideoCompressorEndToEndTest() override { std::filesystem::remove_all(dir); }

  // Leaves the bit rate check off, so that small test clips are not refused, and keeps the
  // resolution, so that output sizes can be compared with the source.
  static VideoCompressionSettings selfieSettings() {
    VideoCompressionSettings settings;
    settings.quality = VideoQuality::veryHigh;
    settings.isMinBitRateCheckEnabled = false;
    settings.keepOriginalResolution = true;
    return settings;
  }

  // Runs the main loop until the outcome (other than `started`) arrives.
  std::vector<CompressionOutcome> compress(const std::filesystem::path& source, const VideoCompressionSettings& settings,
                                           bool cancelAtOnce = false) {
    std::vector<CompressionOutcome> outcomes;
    // The callbacks write to a local and a member by reference; the handle is held until the final
    // outcome has come or the time is up.
    auto handle = compressor->compress(
        source, destination(), settings, [this](const CompressionProgress& p) { progress.push_back(p); },
        [&outcomes](const CompressionOutcome& o) { outcomes.push_back(o); });
    // Cancels before the loop has been pumped once.
    if (cancelAtOnce) handle->cancel();
    // A `started` outcome does not end the wait. A good run therefore gives two entries, `started`
    // and `success`, and tests that care about the ending look at `back()`.
    loop->runUntil(
        [&] { return !outcomes.empty() && outcomes.back().kind != CompressionOutcome::Kind::started; },
        std::chrono::minutes(3));
    return outcomes;
  }
  // The same path for each call, so a file left by one run would show up in the checks after the
  // next.
  [[nodiscard]] std::filesystem::path destination() const { return dir / "tempVideo.mp4"; }

  std::filesystem::path dir;
  std::shared_ptr<MainRunLoop> loop = std::make_shared<MainRunLoop>();
  std::shared_ptr<VideoCompressor> compressor = makeFfmpegVideoCompressor(loop);
  // Not cleared between calls; it adds up over the runs of one test.
  std::vector<CompressionProgress> progress;
};

TEST_F(VideoCompressorEndToEndTest, WritesOneH264TrackInAQuickTimeMovieAtTheSourceSizeWithoutAudio) {
  const auto source = dir / "output.mp4";
  ASSERT_TRUE(testing::writeTestClip(source, 1280, 720, 30, 30));
  const auto original = testing::probeMovie(source);
  ASSERT_TRUE(original);
  // Confirms that the clip itself decodes to 30 frames, so a different count in the result points
  // to the compressor.
  ASSERT_EQ(original->decodedFrames, 30);
  const auto outcomes = compress(source, selfieSettings());
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].kind, CompressionOutcome::Kind::started);
  ASSERT_EQ(outcomes[1].kind, CompressionOutcome::Kind::success) << outcomes[1].title;
  EXPECT_EQ(outcomes[1].destination, destination());

  const auto info = testing::probeMovie(destination());
  ASSERT_TRUE(info);
  // Brands have four characters, here padded with two spaces. The file is a QuickTime movie
  // although its name ends in `.mp4`.
  EXPECT_EQ(info->majorBrand, "qt  ");
  EXPECT_EQ(info->videoStreams, 1);
  EXPECT_EQ(info->audioStreams, 0);
  EXPECT_EQ(info->videoCodec, "h264");
  EXPECT_EQ(info->width, 1280);
  EXPECT_EQ(info->height, 720);
  EXPECT_EQ(info->decodedFrames, 30);
  ASSERT_FALSE(progress.empty());
  // Progress for this clip counts in frames: the last report matches the 30 frames decoded from
  // the source.
  EXPECT_EQ(progress.back().completedUnitCount, 30);
}

TEST_F(VideoCompressorEndToEndTest, KeepsTheSourceOrientation) {
  const auto source = dir / "turned.mov";
  ASSERT_TRUE(testing::writeTestClip(source, 640, 360, 10, 30, 90));
  // The value probed from the source is the reference, not the 90 passed in, so the test does not
  // depend on how the probe signs or rounds an angle.
  const double turned = testing::probeMovie(source)->rotation;
  // With zero here, a compressor that dropped the rotation would pass unnoticed.
  ASSERT_NE(turned, 0);
  const auto outcomes = compress(source, selfieSettings());
  ASSERT_EQ(outcomes.back().kind, CompressionOutcome::Kind::success) << outcomes.back().title;
  const auto info = testing::probeMovie(destination());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->rotation, turned);
  // Width and height stay as stored: the turn is carried as rotation data and the picture itself
  // is not turned.
  EXPECT_EQ(info->width, 640);
  EXPECT_EQ(info->height, 360);
}

TEST_F(VideoCompressorEndToEndTest, FailuresAndCancelsLeaveNoDestination) {
  const auto notVideo = dir / "output.mp4";
  {
    // The content is what makes this fail, as the name is that of a movie. The temporary stream
    // closes the file at the end of the statement.
    std::ofstream(notVideo) << "not a movie";
  }
  auto failed = compress(notVideo, selfieSettings());
  ASSERT_EQ(failed.back().kind, CompressionOutcome::Kind::failure);
  EXPECT_FALSE(failed.back().title.empty());
  EXPECT_FALSE(std::filesystem::exists(destination()));

  const auto source = dir / "clip.mp4";
  ASSERT_TRUE(testing::writeTestClip(source, 320, 240, 10, 30));
  auto checked = selfieSettings();
  checked.isMinBitRateCheckEnabled = true;
  // One billion is far beyond what ten frames of 320 by 240 reach, so the check has to refuse the
  // clip.
  checked.minimumBitRate = 1'000'000'000;
  auto refused = compress(source, checked);
  EXPECT_EQ(refused.back().kind, CompressionOutcome::Kind::failure);
  EXPECT_FALSE(std::filesystem::exists(destination()));

  // The same clip and destination with the check off again, so the cancel is what ends this run.
  auto cancelled = compress(source, selfieSettings(), true);
  EXPECT_EQ(cancelled.back().kind, CompressionOutcome::Kind::cancelled);
  EXPECT_FALSE(std::filesystem::exists(destination()));
}

}  // namespace
}  // namespace ardenlume::platform
