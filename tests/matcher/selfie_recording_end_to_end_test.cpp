// A selfie recording from the OpenCV camera backend through the real H.264
// writer, on real threads.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "ardenlume/platform/main_run_loop.hpp"
#include "matcher/camera_configuration.hpp"
#include "platform/opencv_camera.hpp"
#include "support/video_fixture.hpp"

namespace ardenlume {
namespace {

TEST(SelfieRecordingEndToEndTest, AnImageReplayedAsTheFrontCameraIsRecordedAsOneSecondOfH264) {
  // The process id in the name keeps test programs running at the same time out of each other's
  // files.
  const auto dir = std::filesystem::temp_directory_path() / ("ardenlume-selfie-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  cv::Mat face(480, 640, CV_8UC3, cv::Scalar(90, 120, 200));
  // A thickness of -1 fills the circle instead of drawing its outline.
  cv::circle(face, {320, 240}, 120, cv::Scalar(40, 80, 160), -1);
  ASSERT_TRUE(cv::imwrite((dir / "face.png").string(), face));

  auto loop = std::make_shared<platform::MainRunLoop>();
  auto env = std::make_shared<platform::Environment>();
  env->dispatcher = loop;
  env->files = std::make_shared<platform::LocalFileSystem>(dir, dir);
  // The still image stands in for a camera: it is replayed at 30 frames per second and offered as
  // the front one.
  env->camera = std::make_shared<platform::OpenCvCameraSystem>(
      loop, std::vector{platform::OpenCvCameraSource::parse((dir / "face.png").string() + "?fps=30&position=front")});
  env->movieEncoder = platform::makeFfmpegMovieEncoder();

  auto config = std::make_shared<CameraConfiguration>(env);
  bool prepared = false;
  std::optional<CameraFailure> failure;
  config->prepare([&](std::optional<CameraFailure> f) {
    prepared = true;
    failure = std::move(f);
  });
  // The outcome is noticed only while the loop runs, so the test keeps running it. The 30 seconds
  // are a ceiling for a slow machine, not a delay, because the wait ends as soon as prepared is
  // set.
  ASSERT_TRUE(loop->runUntil([&] { return prepared; }, std::chrono::seconds(30)));
  ASSERT_FALSE(failure) << failure->localizedDescription();

  std::optional<std::filesystem::path> file;
  bool finished = false;
  const auto started = std::chrono::steady_clock::now();
  config->startRecording([&](std::optional<std::filesystem::path> f, std::optional<CameraFailure> e) {
    finished = true;
    file = std::move(f);
    failure = std::move(e);
  });
  ASSERT_TRUE(loop->runUntil([&] { return finished; }, std::chrono::minutes(2)));
  // The clock started before startRecording, so this span also holds the time to finish the file.
  // Only a lower bound can therefore be checked.
  const auto took = std::chrono::steady_clock::now() - started;
  config->stopSession();
  ASSERT_FALSE(failure) << failure->localizedDescription();
  // An empty optional fails this comparison too, so the dereference below has a value.
  ASSERT_EQ(file, dir / "output.mp4");
  EXPECT_GE(took, std::chrono::milliseconds(1000)) << "the recording runs its second";

  const auto info = testing::probeMovie(*file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->videoCodec, "h264");
  EXPECT_EQ(info->videoStreams, 1);
  EXPECT_EQ(info->audioStreams, 0);
  EXPECT_EQ(info->width, 640);
  EXPECT_EQ(info->height, 480);
  // One second at 30 frames per second is about 30 frames. The range of 5 to 40 tolerates frames
  // lost on a busy machine and a few extra, yet still rejects a nearly empty file or a much longer
  // recording.
  EXPECT_GE(info->decodedFrames, 5);
  EXPECT_LE(info->decodedFrames, 40);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ardenlume
