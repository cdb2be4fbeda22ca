/*
 * Runs the video capture screen against a scripted encoder and compressor and follows a clip from
 * the tap to the request that carries it. The clip is recorded to output.mp4 in the documents
 * directory. Below two binary megabytes it is sent as it is; from that size on it is first
 * compressed to tempVideo.mp4, and the request carries that copy. The tests also check that
 * recordings are removed after sending, failure, cancellation or leaving the screen. Time is
 * virtual, so a recording ends when the test advances the loop.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "ardenlume/color_extensions.hpp"
#include "capture/camera_corner_view.hpp"
#include "matcher/video_files.hpp"
#include "matcher_rig.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::MatcherRig;

class FaceVideoCaptureTest : public ::testing::Test, public MatcherRig {
 protected:
  // start() hands the configuration to the matcher, so the media type is chosen before any test
  // body runs.
  FaceVideoCaptureTest() { configuration.mediaType = MatcherInputMediaType::video; }

  std::shared_ptr<FaceVideoCaptureController> ready() {
    start(reference());
    handshake();
    return screen<FaceVideoCaptureController>();
  }
  [[nodiscard]] std::vector<std::string> documentsFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(t.documents)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }
  // The video is the first field of a match request. Unless exactly one request is waiting, the
  // result is empty, so a comparison with real content fails and next() is not called in vain.
  [[nodiscard]] std::string sentVideo() {
    if (http->pendingCount() != 1) return {};
    return http->next().fields().at(0).second;
  }
  // Builds the expected text from a file of the same size. This works because the scripted encoder
  // and compressor fill their files with the same bytes as writeFileOfSize(), so the size alone
  // decides the content. The scratch file lies outside the documents directory and cannot upset
  // documentsFiles().
  [[nodiscard]] static std::string base64OfPattern(const std::filesystem::path& scratch, std::uintmax_t bytes) {
    testing::writeFileOfSize(scratch, bytes);
    platform::LocalFileSystem files;
    auto text = platform::base64Encode(*files.readFile(scratch));
    std::filesystem::remove(scratch);
    return text;
  }
};

TEST_F(FaceVideoCaptureTest, ClipsBelowTwoMegabytesAreSentAsRecordedAndLeaveNoFile) {
  auto video = ready();
  testing::LogCapture log;
  // 2'086'666 / 1'048'576 is about 1.98999977, just below the limit. The log line shows this same
  // quotient.
  recordVideo(2'086'666);
  EXPECT_TRUE(compressor->calls().empty());
  EXPECT_EQ(sentVideo(), base64OfPattern(std::filesystem::temp_directory_path() / "matcher-raw.bin", 2'086'666));
  EXPECT_TRUE(documentsFiles().empty());
  EXPECT_EQ(log.count("Video file Size: 1.989999771118164"), 1);
  EXPECT_TRUE(video->cameraButton->isHidden());
  EXPECT_FALSE(video->cameraConfig->isSessionRunning());
}

TEST_F(FaceVideoCaptureTest, ClipsOfTwoMegabytesAreCompressedAndOnlyTheCompressedCopyIsSent) {
  auto video = ready();
  testing::LogCapture log;
  // This is exactly 2 * 1'048'576 bytes, so the limit itself already leads to compression.
  recordVideo(2'097'152);
  ASSERT_EQ(compressor->calls().size(), 1u);
  const auto& call = compressor->calls()[0];
  EXPECT_EQ(call.source, t.documents / "output.mp4");
  EXPECT_EQ(call.destination, t.documents / "tempVideo.mp4");
  EXPECT_EQ(call.settings.quality, platform::VideoQuality::veryHigh);
  EXPECT_FALSE(call.settings.isMinBitRateCheckEnabled);
  EXPECT_EQ(call.settings.minimumBitRate, 2'000'000);
  EXPECT_TRUE(call.settings.keepOriginalResolution);
  EXPECT_EQ(platform::bitRateFactor(call.settings.quality), 0.8);
  EXPECT_EQ(http->pendingCount(), 0u);

  // The scripted compressor moves on only when told to, which is why no request was waiting above.
  // Of the progress pair 12 and 30 the first number is logged, and 700'000 / 1'048'576 gives the
  // 0.6675 in the size line.
  compressor->start();
  compressor->progress(12, 30);
  compressor->succeed(700'000);
  t.loop->runUntilIdle();
  EXPECT_EQ(sentVideo(), base64OfPattern(std::filesystem::temp_directory_path() / "matcher-small.bin", 700'000));
  EXPECT_TRUE(documentsFiles().empty());
  EXPECT_EQ(log.count("************* Compression Started *************"), 1);
  EXPECT_EQ(log.count("12"), 1);
  EXPECT_EQ(log.count("Video file size after compression: 0.667572021484375"), 1);
}

TEST_F(FaceVideoCaptureTest, AFailedOrCancelledCompressionReportsNothingAndLeavesNoVideo) {
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled ? "cancelled" : "failed");
    MatcherRig rig;
    rig.configuration.mediaType = MatcherInputMediaType::video;
    rig.start(rig.reference());
    rig.handshake();
    testing::LogCapture log;
    // About 2.86 binary megabytes, well above the limit, so the clip goes to the compressor.
    rig.recordVideo(3'000'000);
    ASSERT_EQ(rig.compressor->calls().size(), 1u);
    if (cancelled) {
      rig.compressor->reportCancelled();
    } else {
      rig.compressor->fail("Compression failed: no encoder", 40'000);
    }
    rig.t.loop->runUntilIdle();
    // Both endings show up only in the log: the delegate hears nothing, and the button stays
    // hidden as it does after a successful recording.
    EXPECT_TRUE(rig.delegate->calls.empty());
    EXPECT_EQ(rig.http->pendingCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(rig.t.documents / "output.mp4"));
    EXPECT_FALSE(std::filesystem::exists(rig.t.documents / "tempVideo.mp4"));
    EXPECT_EQ(log.count(cancelled ? "Compression Cancelled" : "Compression failed: no encoder"), 1);
    EXPECT_TRUE(rig.screen<FaceVideoCaptureController>()->cameraButton->isHidden());
  }
}

TEST_F(FaceVideoCaptureTest, LeavingTheScreenDuringCompressionStopsItAndRemovesTheRecording) {
  ready();
  recordVideo(3'000'000);
  ASSERT_EQ(compressor->calls().size(), 1u);
  // The call's state is kept in a local so that it can be checked after the matcher is gone. The
  // compression is given no ending here, so the release has to come from leaving the screen.
  auto state = compressor->calls()[0].state;
  matcher->stopScan();
  t.loop->runUntilIdle();
  matcher.reset();
  EXPECT_TRUE(state->released.load());
  EXPECT_FALSE(std::filesystem::exists(t.documents / "output.mp4"));
}

TEST_F(FaceVideoCaptureTest, ATapOrGoingToTheBackgroundEndsTheClipEarlyAndItIsSent) {
  for (bool background : {false, true}) {
    SCOPED_TRACE(background ? "background" : "tap");
    MatcherRig rig;
    rig.configuration.mediaType = MatcherInputMediaType::video;
    rig.start(rig.reference());
    rig.handshake();
    auto video = rig.screen<FaceVideoCaptureController>();
    // Small enough to skip compression, so the request follows directly from the end of the clip.
    rig.encoder->fileSize = 400'000;
    video->cameraButton->tap();
    EXPECT_TRUE(video->isVideoRecording);
    // A full clip lasts one second. Stopping at 0.45 means that the last encoded frame must lie
    // before 0.45.
    rig.t.loop->advance(0.45);
    if (background) {
      rig.cameras->post(platform::CameraNotification::applicationDidEnterBackground);
    } else {
      video->cameraButton->tap();
    }
    rig.t.loop->runUntilIdle();
    EXPECT_FALSE(video->isVideoRecording);
    ASSERT_EQ(rig.http->pendingCount(), 1u) << "sent before the second would have ended";
    const auto& times = rig.encoder->log().frameTimes;
    ASSERT_FALSE(times.empty());
    EXPECT_LT(times.back(), 0.45);
    // This passes the moment at which the full second would have ended. A second file here would
    // mean that the timer of the stopped clip still acted.
    rig.t.loop->advance(1.0);
    EXPECT_EQ(rig.encoder->log().files.size(), 1u) << "the old timer stops nothing more";
  }
}

TEST_F(FaceVideoCaptureTest, TheButtonSwapsItsColoursWhileRecording) {
  auto video = ready();
  EXPECT_EQ(video->cameraButton->backgroundColor, platform::Color::white());
  EXPECT_EQ(video->cameraButton->tintColor, appTintColor());
  EXPECT_TRUE(video->cameraButton->image(platform::ControlState::normal));
  EXPECT_EQ(video->cameraButton->imageRenderingMode(platform::ControlState::normal),
            platform::ImageRenderingMode::alwaysOriginal);
  // White and the app tint trade places at the tap itself; the loop does not have to run in
  // between.
  video->cameraButton->tap();
  EXPECT_EQ(video->cameraButton->backgroundColor, appTintColor());
  EXPECT_EQ(video->cameraButton->tintColor, platform::Color::white());
  EXPECT_TRUE(video->cornerRectView->animatingBar);
}

TEST_F(FaceVideoCaptureTest, ARecordingWithoutFileIsACameraFailure) {
  // Finishing the file fails, so the clip size below plays no part. The outcome is the same code
  // -7 that camera problems have in photo mode.
  encoder->failFinish = "disk full";
  ready();
  recordVideo(100);
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -7);
  EXPECT_TRUE(documentsFiles().empty());
}

TEST(VideoFilesTest, SizesAreInBinaryMegabytesAndZeroWhenUnreadable) {
  // The process id keeps test processes that run at the same time out of each other's directory.
  const auto dir = std::filesystem::temp_directory_path() / ("matcher-files-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  testing::writeFileOfSize(dir / "a.mp4", 2'097'152);
  testing::writeFileOfSize(dir / "empty.mp4", 0);
  EXPECT_EQ(fileSizeInMB(dir / "a.mp4"), 2.0);
  EXPECT_EQ(fileSizeInMB(dir / "empty.mp4"), 0.0);
  // A missing file and an empty one give the same 0.0, so the size alone cannot tell them apart.
  EXPECT_EQ(fileSizeInMB(dir / "missing.mp4"), 0.0);
  platform::LocalFileSystem files(dir, dir);
  testing::writeFileOfSize(dir / "tempVideo.mp4", 10);
  // Asking for the path deletes a file that is already there. Call it before the copy is written,
  // not to find the copy afterwards.
  EXPECT_EQ(tempVideoURL(files), dir / "tempVideo.mp4");
  EXPECT_FALSE(std::filesystem::exists(dir / "tempVideo.mp4")) << "an old copy is removed";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ardenlume
