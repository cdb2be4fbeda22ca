/*
 * Streams image sequences, a still picture and a video file through the OpenCV-backed camera on a
 * real clock and checks the frames that come out. The `stream` helper wires system, session, input
 * and output together, starts the session and pumps the main loop until enough frames, and if
 * asked the end of the stream, have arrived. Frames reach the collector off the main thread and
 * are posted to the main loop, so tests read them from one thread without a lock. The last two
 * tests need no stream: they cover a source that is absent and the parsing of the option string.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>
#include <vector>

#include "ardenlume/platform/main_run_loop.hpp"
#include "platform/opencv_camera.hpp"

namespace ardenlume::platform {
namespace {

// Frames handed over on the processing queue and collected on the main loop.
struct MainLoopCollector : VideoDataOutputDelegate {
  explicit MainLoopCollector(std::shared_ptr<MainRunLoop> mainLoop) : loop(std::move(mainLoop)) {}
  void didOutputFrame(const VideoFrame& frame) override {
    // Sampled here rather than inside the posted task, which runs on the main loop and would
    // report true for every frame.
    const bool onMain = loop->isMainThread();
    // The task holds a copy of the frame but a bare `this`, so the collector has to stay alive
    // until the loop has run what was posted.
    loop->post([this, frame, onMain] {
      frames.push_back(frame);
      deliveredOnMain = deliveredOnMain || onMain;
    });
  }
  std::shared_ptr<MainRunLoop> loop;
  std::vector<VideoFrame> frames;
  bool deliveredOnMain = false;
};

class OpenCvCameraTest : public ::testing::Test {
 protected:
  OpenCvCameraTest() {
    // Process id plus test name keeps tests apart, also when several test processes run at once.
    dir = std::filesystem::temp_directory_path() / ("ardenlume-camera-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  ~OpenCvCameraTest() override { std::filesystem::remove_all(dir); }

  // Runs `source` until `count` frames arrived (and, when `ended` is given,
  // until the stream has reported its end).
  std::shared_ptr<CameraSession> stream(const std::string& source, std::size_t count, bool* ended = nullptr) {
    // Kept in a member so that the system is still there when a test goes on using the returned
    // session.
    system = std::make_shared<OpenCvCameraSystem>(loop, std::vector{OpenCvCameraSource::parse(source)});
    auto device = system->defaultDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::back);
    // EXPECT plus an explicit return, since ASSERT needs a function returning void.
    EXPECT_TRUE(device);
    if (!device) return nullptr;
    auto session = system->makeSession();
    auto made = DeviceInput::make(device);
    EXPECT_TRUE(made.ok()) << made.error();
    if (!made.ok()) return nullptr;
    const auto input = *made;
    session->addInput(input);
    auto output = std::make_shared<VideoDataOutput>();
    // Late frames are kept, because the tests compare exact counts and a slow machine would
    // otherwise lose some.
    output->setAlwaysDiscardsLateVideoFrames(false);
    output->setPixelFormat(PixelFormat::bgr24);
    session->addOutput(output);
    output->setSampleBufferDelegate(collector, processing);
    bool finished = false;
    // The end of the stream is seen as a runtime error notification for this session; `finished`
    // is a local, written through a reference.
    auto observation = system->notifications()->addObserver(CameraNotification::sessionRuntimeError, session.get(),
                                                            [&] { finished = true; });
    session->startRunning();
    // Running out of time is not reported here; the caller's check of the frame count shows it.
    loop->runUntil([&] { return collector->frames.size() >= count; }, std::chrono::minutes(2));
    if (ended) loop->runUntil([&] { return finished; }, std::chrono::minutes(2));
    session->stopRunning();
    // Frames may have been posted just before the stop; this moves them into the collector before
    // the caller counts.
    loop->runPending();
    if (ended) *ended = finished;
    return session;
  }

  std::filesystem::path dir;
  std::shared_ptr<MainRunLoop> loop = std::make_shared<MainRunLoop>();
  std::shared_ptr<SerialQueue> processing = loop->makeSerialQueue("processing");
  std::shared_ptr<MainLoopCollector> collector = std::make_shared<MainLoopCollector>(loop);
  std::shared_ptr<OpenCvCameraSystem> system;
};

TEST_F(OpenCvCameraTest, ReplaysAnImageSequenceInOrderAndEndsTheStream) {
  for (int i = 0; i < 3; ++i) {
    // Grey levels 40, 100 and 160 identify the frames, and PNG is lossless, so the first pixel can
    // be compared exactly.
    cv::Mat frame(90, 160, CV_8UC3, cv::Scalar::all(40 + 60 * i));
    ASSERT_TRUE(cv::imwrite((dir / ("frame_" + std::to_string(i) + ".png")).string(), frame));
  }
  bool ended = false;
  auto session = stream((dir / "frame_%d.png").string() + "?fps=200", 3, &ended);
  EXPECT_TRUE(ended);
  ASSERT_EQ(collector->frames.size(), 3u);
  EXPECT_FALSE(collector->deliveredOnMain);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(collector->frames[i].image->width(), 160);
    EXPECT_EQ(collector->frames[i].image->pixels()[0], 40 + 60 * i);
  }
  EXPECT_FALSE(session->isRunning());
}

TEST_F(OpenCvCameraTest, RepeatsAStillPictureUntilStoppedAndTakesPhotosOfIt) {
  cv::Mat picture(120, 200, CV_8UC3, cv::Scalar(10, 20, 30));
  const auto path = (dir / "page.png").string();
  ASSERT_TRUE(cv::imwrite(path, picture));
  // No `ended` pointer here: a repeated still does not end by itself, and waiting for that would
  // use up the whole time limit.
  auto session = stream(path + "?fps=100&sensor=portrait", 5);
  ASSERT_GE(collector->frames.size(), 5u) << "one picture gives frames until stopped";
  EXPECT_EQ(collector->frames[0].image->height(), 120) << "a portrait-mounted source is not turned";
  EXPECT_LT(collector->frames[0].presentationTime, collector->frames[4].presentationTime);
  EXPECT_EQ(session->frameSize(), (Size{200, 120}));
  // The session has already been stopped by `stream`, so this also shows that a still can be had
  // without running frames.
  auto still = session->device()->captureStill();
  ASSERT_TRUE(still && *still);
  EXPECT_EQ((*still)->width(), 200);
}

TEST_F(OpenCvCameraTest, ReadsAVideoFile) {
  const auto path = (dir / "clip.avi").string();
  {
    // The inner block destroys the writer, which finishes the file before it is opened for
    // reading.
    cv::VideoWriter writer(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 25, cv::Size(64, 48));
    if (!writer.isOpened()) GTEST_SKIP() << "no video encoder in this OpenCV build";
    // Motion JPEG is lossy, so the test goes on to check the number of frames and not their
    // pixels.
    for (int i = 0; i < 4; ++i) writer.write(cv::Mat(48, 64, CV_8UC3, cv::Scalar::all(50 * i)));
  }
  bool ended = false;
  stream(path + "?fps=400", 4, &ended);
  EXPECT_TRUE(ended);
  EXPECT_EQ(collector->frames.size(), 4u);
}

TEST_F(OpenCvCameraTest, AMissingSourceCannotBeOpened) {
  // Building the system with an absent file works; the error comes when the device input is made.
  OpenCvCameraSystem cameras(loop, {OpenCvCameraSource::parse((dir / "absent.mp4").string())});
  const auto made = DeviceInput::make(cameras.devices().at(0));
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error(), "no such camera source: " + (dir / "absent.mp4").string());
}

TEST(OpenCvCameraSourceTest, ParsesOptions) {
  // The `%03d` of the sequence pattern must survive as it is; the options are what follows the
  // question mark.
  auto source = OpenCvCameraSource::parse("/tmp/doc_%03d.png?fps=12.5&loop=1&sensor=portrait&position=front");
  EXPECT_EQ(source.location, "/tmp/doc_%03d.png");
  EXPECT_DOUBLE_EQ(source.framesPerSecond, 12.5);
  EXPECT_TRUE(source.loop);
  EXPECT_EQ(source.description.sensorOrientation, VideoOrientation::portrait);
  EXPECT_EQ(source.description.position, CameraPosition::front);
  EXPECT_EQ(OpenCvCameraSource::parse("/dev/video0").description.position, CameraPosition::back);
}

}  // namespace
}  // namespace ardenlume::platform
