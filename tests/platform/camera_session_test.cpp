/*
 * Checks the camera layer against a scripted camera on a virtual clock: frame delivery, photos,
 * notifications, preview geometry and rotation. The session tests first connect device, input,
 * session and output through configure(), then start the session and move the clock, because
 * frames, photos and notifications reach their receivers through the dispatcher and not inline.
 * The geometry and rotation tests at the end need no running session.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ardenlume/platform/camera.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::platform {
namespace {

using testing::ScriptedCameraDevice;
using testing::ScriptedCameraSystem;
using testing::solidImage;

// Keeps each frame together with the name of the queue it arrived on, so a test can check where
// delivery took place; the two lists grow in step.
struct FrameRecorder : VideoDataOutputDelegate {
  explicit FrameRecorder(std::shared_ptr<VirtualDispatcher> dispatcher) : loop(std::move(dispatcher)) {}
  void didOutputFrame(const VideoFrame& frame) override {
    frames.push_back(frame);
    queues.push_back(loop->currentQueue());
  }
  std::shared_ptr<VirtualDispatcher> loop;
  std::vector<VideoFrame> frames;
  std::vector<std::string> queues;
};

// Both lists get an entry per callback, failed captures included, so one index means the same
// capture in both.
struct PhotoRecorder : PhotoCaptureDelegate {
  void didFinishProcessingPhoto(const CapturedPhoto& photo, const std::optional<std::string>& error) override {
    photos.push_back(photo);
    errors.push_back(error);
  }
  std::vector<CapturedPhoto> photos;
  std::vector<std::optional<std::string>> errors;
};

class CameraSessionTest : public ::testing::Test {
 protected:
  CameraSessionTest()
      : system(std::make_shared<ScriptedCameraSystem>(t.loop)),
        device(system->addDevice()),
        session(system->makeSession()),
        output(std::make_shared<VideoDataOutput>()),
        recorder(std::make_shared<FrameRecorder>(t.loop)),
        queue(t.loop->makeSerialQueue("frames")) {}

  // Works on whatever session and output the fixture holds at the time, so a test may replace them
  // and call it again. A failed ASSERT leaves this method but not the test.
  void configure() {
    auto made = DeviceInput::make(device);
    ASSERT_TRUE(made.ok()) << made.error();
    const auto input = *made;
    ASSERT_TRUE(session->canAddInput(input));
    session->addInput(input);
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    output->setSampleBufferDelegate(recorder, queue);
  }

  // The order of these members matters: they are built from top to bottom, and system needs
  // t.loop, device and session need system, and recorder and queue need the loop again.
  testing::TestEnvironment t;
  std::shared_ptr<ScriptedCameraSystem> system;
  std::shared_ptr<ScriptedCameraDevice> device;
  std::shared_ptr<CameraSession> session;
  std::shared_ptr<VideoDataOutput> output;
  std::shared_ptr<FrameRecorder> recorder;
  std::shared_ptr<SerialQueue> queue;
};

TEST_F(CameraSessionTest, DeliversScriptedFramesOnTheDelegateQueueTurnedToTheConnection) {
  configure();
  // The scripted frame is 1920 x 1080; a portrait connection turns it by a quarter, so it must
  // arrive as 1080 x 1920.
  output->connection()->setVideoOrientation(VideoOrientation::portrait);
  device->scriptFrame(0.5, solidImage(1920, 1080));
  std::vector<bool> runningChanges;
  auto observation = session->observeRunning([&](bool running) { runningChanges.push_back(running); });

  session->startRunning();
  EXPECT_TRUE(session->isRunning());
  // 0.4 s stops short of the frame scripted for 0.5 s, and the next 0.2 s passes it.
  t.loop->advance(0.4);
  EXPECT_TRUE(recorder->frames.empty()) << "frames arrive at their scripted time";
  t.loop->advance(0.2);
  ASSERT_EQ(recorder->frames.size(), 1u);
  EXPECT_EQ(recorder->queues[0], "frames");
  EXPECT_DOUBLE_EQ(recorder->frames[0].presentationTime, 0.5);
  EXPECT_EQ(recorder->frames[0].image->width(), 1080);
  EXPECT_EQ(recorder->frames[0].image->height(), 1920);
  EXPECT_EQ(recorder->frames[0].image->channels(), 4) << "BGRA by default";

  session->stopRunning();
  EXPECT_EQ(runningChanges, (std::vector<bool>{true, false}));
}

TEST_F(CameraSessionTest, DropsFramesThatArriveWhileTheDelegateIsBusyUnlessAskedToKeepThem) {
  for (bool discard : {true, false}) {
    SCOPED_TRACE(discard);
    // The recorder is shared by both rounds, so its frames from the first must go before counting
    // again.
    recorder->frames.clear();
    configure();
    output->setAlwaysDiscardsLateVideoFrames(discard);
    device->clearFrames();
    // Two frames at the same instant: the second arrives before the first is handled.
    device->scriptFrame(0.1, solidImage(64, 36, 1));
    device->scriptFrame(0.1, solidImage(64, 36, 2));
    device->scriptFrame(0.2, solidImage(64, 36, 3));
    session->startRunning();
    t.loop->advance(1);
    session->stopRunning();
    // With discarding on, frame 2 comes while frame 1 is still waiting and is dropped, which
    // leaves 1 and 3 and a drop count of 1. With it off, all three arrive and the count stays 0.
    // Frame 3 is last either way.
    ASSERT_EQ(recorder->frames.size(), discard ? 2u : 3u);
    EXPECT_EQ(recorder->frames.back().image->pixels()[0], 3);
    EXPECT_EQ(output->droppedFrameCount(), discard ? 1u : 0u);
    // A session refuses a second input or video output, so the next configure() needs new ones;
    // the new output also starts its drop count at zero.
    session = system->makeSession();
    output = std::make_shared<VideoDataOutput>();
  }
}

// The limit is one per kind: a new video output is refused like the one already added, while a
// photo output may join it.
TEST_F(CameraSessionTest, RefusesASecondInputOrOutputOfTheSameKindAndReportsUnopenableDevices) {
  configure();
  auto second = DeviceInput::make(device);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(session->canAddInput(*second));
  EXPECT_FALSE(session->canAddOutput(std::make_shared<VideoDataOutput>()));
  EXPECT_FALSE(session->canAddOutput(output)) << "already added";
  EXPECT_TRUE(session->canAddOutput(std::make_shared<PhotoOutput>()));

  // From here on opening fails, and the device's own text must come through as the error. A null
  // device gets a fixed text instead.
  device->failOpen("busy");
  const auto busy = DeviceInput::make(device);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error(), "busy");
  const auto none = DeviceInput::make(nullptr);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no capture device");
}

TEST_F(CameraSessionTest, PhotoCarriesJpegDataAndTheOrientationOfItsConnection) {
  configure();
  auto photos = std::make_shared<PhotoOutput>();
  session->addOutput(photos);
  auto delegate = std::make_shared<PhotoRecorder>();

  // The session has not been started, so this capture fails, and the failure is reported through
  // the delegate. It takes index 0 in both lists.
  photos->capturePhoto({}, delegate);
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->errors.size(), 1u);
  EXPECT_TRUE(delegate->errors[0].has_value()) << "not running";

  device->setStill(solidImage(400, 300));
  session->startRunning();
  photos->connection()->setVideoOrientation(VideoOrientation::portrait);
  photos->capturePhoto({true, PhotoQualityPrioritization::quality}, delegate);
  // The one entry is still that of the failed capture; the new photo is added when the loop runs.
  EXPECT_EQ(delegate->photos.size(), 1u) << "reported on the main loop, not inline";
  t.loop->runUntilIdle();
  ASSERT_EQ(delegate->photos.size(), 2u);
  EXPECT_FALSE(delegate->errors[1].has_value());
  // The photo is not turned: the decoded image keeps its width of 400, and the portrait connection
  // shows in the orientation value alone.
  EXPECT_EQ(delegate->photos[1].orientation, ImageOrientation::right);
  ASSERT_TRUE(delegate->photos[1].fileData);
  auto decoded = Image::decode(*delegate->photos[1].fileData);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width(), 400);

  device->failStill();
  photos->capturePhoto({}, delegate);
  t.loop->runUntilIdle();
  EXPECT_TRUE(delegate->errors[2].has_value());
}

TEST_F(CameraSessionTest, StreamFaultsAndInterruptionsArePostedForThisSessionOnly) {
  configure();
  std::vector<std::string> seen;
  auto center = system->notifications();
  // The second argument selects the sender: this session for the first two, any sender for the
  // null one. The last uses the address of `seen`, which posts nothing, so "other" must not turn
  // up.
  auto a = center->addObserver(CameraNotification::sessionRuntimeError, session.get(), [&] { seen.push_back("error"); });
  auto b = center->addObserver(CameraNotification::sessionWasInterrupted, session.get(), [&] { seen.push_back("interrupted"); });
  auto c = center->addObserver(CameraNotification::sessionInterruptionEnded, nullptr, [&] { seen.push_back("resumed"); });
  auto other = center->addObserver(CameraNotification::sessionRuntimeError, &seen, [&] { seen.push_back("other"); });

  session->startRunning();
  session->setInterrupted(true);
  // Repeating the same state posts nothing, so the two calls yield a single "interrupted".
  session->setInterrupted(true);
  session->setInterrupted(false);
  device->raiseStreamError();
  EXPECT_TRUE(seen.empty()) << "notifications arrive on the main loop";
  t.loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"interrupted", "resumed", "error"}));
  // A stream error also stops the session, whereas the interruption before it had ended.
  EXPECT_FALSE(session->isRunning());

  // Releasing the observation ends it. The next round would otherwise finish with "resumed", so
  // "interrupted" as the last entry shows that the callback is gone.
  c.reset();
  session->setInterrupted(true);
  session->setInterrupted(false);
  t.loop->runUntilIdle();
  EXPECT_EQ(seen.back(), "interrupted") << "a released observation hears nothing";
}

TEST(PreviewLayerTest, AspectFillMapsLayerRectanglesToSensorCoordinates) {
  testing::TestEnvironment t;
  auto system = std::make_shared<ScriptedCameraSystem>(t.loop);
  auto device = system->addDevice();
  auto session = system->makeSession();
  session->addInput(DeviceInput::make(device).value_or(nullptr));
  session->setSessionPreset(SessionPreset::hd1920x1080);

  PreviewLayer layer;
  layer.setSession(session);
  layer.setVideoGravity(VideoGravity::resizeAspectFill);
  layer.frame = {0, 0, 390, 844};
  layer.connection()->setVideoOrientation(VideoOrientation::portrait);

  // Filling takes the larger scale: 844 / 1920 is about 0.44, against 390 / 1080 at about 0.36.
  // The picture is then 474.75 wide, centred, and reaches 42.375 past the layer on both sides, so
  // shown.x is negative.
  const Rect shown = layer.displayedFrameRect();
  EXPECT_NEAR(shown.height, 844, 1e-9);
  EXPECT_NEAR(shown.width, 1080 * 844.0 / 1920, 1e-9);
  EXPECT_NEAR(shown.midX(), 195, 1e-9);

  // The upper left quarter of the shown picture. The sensor lies on its side in portrait, so the
  // screen's height runs along the sensor's x, and the upper half becomes x from 0 to 0.5.
  const Rect r = layer.metadataOutputRect({shown.x, 0, shown.width / 2, 422});
  EXPECT_NEAR(r.x, 0, 1e-9);
  EXPECT_NEAR(r.width, 0.5, 1e-9);
  EXPECT_NEAR(r.y, 0.5, 1e-9) << "the screen's left half is the sensor's bottom half";
  EXPECT_NEAR(r.height, 0.5, 1e-9);

  const Point centre = layer.captureDevicePointOfInterest({195, 422});
  EXPECT_NEAR(centre.x, 0.5, 1e-9);
  EXPECT_NEAR(centre.y, 0.5, 1e-9);

  // Fitting takes the smaller scale instead, so the width matches the layer and the height falls
  // short of it.
  layer.setVideoGravity(VideoGravity::resizeAspect);
  EXPECT_NEAR(layer.displayedFrameRect().width, 390, 1e-9);
}

// Turns are clockwise and counted modulo 4, so swapping the two arguments gives the rest to 4: 1
// one way, 3 the other.
TEST(VideoOrientationTest, QuarterTurnsBetweenOrientations) {
  EXPECT_EQ(quarterTurnsBetween(VideoOrientation::landscapeRight, VideoOrientation::portrait), 1);
  EXPECT_EQ(quarterTurnsBetween(VideoOrientation::portrait, VideoOrientation::landscapeRight), 3);
  EXPECT_EQ(quarterTurnsBetween(VideoOrientation::landscapeLeft, VideoOrientation::portrait), 3);
  EXPECT_EQ(quarterTurnsBetween(VideoOrientation::landscapeRight, VideoOrientation::landscapeLeft), 2);
  EXPECT_EQ(quarterTurnsBetween(VideoOrientation::portrait, VideoOrientation::portrait), 0);
}

TEST(OrientedFrameTest, TurnsPixelsClockwise) {
  // 2 x 1 image: left pixel 10, right pixel 20 (grey).
  auto image = std::make_shared<const Image>(2, 1, 1, std::vector<std::uint8_t>{10, 20});
  auto turned = orientedFrame(image, 1, PixelFormat::bgr24);
  ASSERT_TRUE(turned);
  ASSERT_EQ(turned->width(), 1);
  ASSERT_EQ(turned->height(), 2);
  EXPECT_EQ(turned->pixels()[0], 10) << "the left pixel goes to the top";
  // The grey input becomes three bytes per pixel in bgr24, so the second pixel starts at index 3.
  EXPECT_EQ(turned->pixels()[3], 20);
}

}  // namespace
}  // namespace ardenlume::platform
