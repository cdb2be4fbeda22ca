/*
 * Exercises the camera set-up, recording, photo and preview code on scripted devices and a virtual
 * clock. A test adds devices, creates a configuration on the rig's environment, calls prepare and
 * lets the loop run; only then is there a running session to record from, photograph with or show.
 * Outcomes come back through callbacks, so the tests count the calls as well as checking their
 * content. Failures are compared as values, either a controller error or a plain message.
 */
#include <gtest/gtest.h>

#include "matcher/camera_configuration.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_video.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::CameraDeviceType;
using platform::CameraPosition;

// The count starts at 0, so a completion that did not run and one that ran twice both differ from
// the expected 1.
struct Prepared {
  int calls = 0;
  std::optional<CameraFailure> failure;
};

// Puts the scripted camera and encoder into the environment before a configuration is created from
// it. It serves both as a base of the test fixture and as a separate object for each row of the
// failure table.
struct CameraRig {
  CameraRig() {
    t.env->camera = cameras;
    t.env->movieEncoder = encoder;
  }
  std::shared_ptr<testing::ScriptedCameraDevice> addFront() {
    auto device = cameras->addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::front);
    device->scriptFrames(0.1, 0.1, 30, testing::solidImage(640, 480));
    return device;
  }
  Prepared prepare(const std::shared_ptr<CameraConfiguration>& config) {
    Prepared result;
    config->prepare([&result](std::optional<CameraFailure> failure) {
      ++result.calls;
      result.failure = std::move(failure);
    });
    // The completion writes to the local result by reference, so it has to run before this
    // function returns. Draining the loop here gets the queued set-up and its completion done.
    t.loop->runUntilIdle();
    return result;
  }

  // Must stay the first member: members are initialized in declaration order, and the camera
  // system below is built from t.loop.
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedMovieEncoder> encoder = std::make_shared<testing::ScriptedMovieEncoder>();
};

class CameraConfigurationTest : public ::testing::Test, public CameraRig {};

// Of four devices only two are front wide-angle cameras, and the later of those must be taken. The
// back camera and the front TrueDepth camera are there to be passed over, the latter being the
// very last one added.
TEST_F(CameraConfigurationTest, TheLastFrontWideAngleCameraIsUsedWithPhotoAndMovieOutputs) {
  cameras->addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::back);
  addFront();
  auto last = addFront();
  cameras->addDevice(CameraDeviceType::builtInTrueDepthCamera, CameraPosition::front);
  auto config = std::make_shared<CameraConfiguration>(t.env);
  const auto result = prepare(config);
  EXPECT_EQ(result.calls, 1);
  EXPECT_FALSE(result.failure);
  // Compares pointers, so the first front camera would fail here although it is set up
  // identically.
  EXPECT_EQ(config->frontCamera, last);
  EXPECT_EQ(config->currentCameraPosition, CameraConfiguration::CameraPosition::front);
  EXPECT_TRUE(config->isSessionRunning());
  EXPECT_EQ(config->captureSession->sessionPreset(), platform::SessionPreset::hd1920x1080);
  ASSERT_TRUE(config->photoOutput);
  ASSERT_TRUE(config->videoOutput);
  EXPECT_EQ(config->captureSession->outputs().size(), 2u);
  // One start means that the session was brought up once during the whole set-up.
  EXPECT_EQ(last->startCount(), 1);
}

// Whatever goes wrong, the completion runs exactly once, on the main loop, and no session is left
// running. A back camera alone counts as no camera. An error from opening the device or a denied
// permission carries only a text and no controller error.
TEST_F(CameraConfigurationTest, SetUpFailuresReachTheCompletionOnceOnTheMainLoop) {
  struct Case {
    const char* name;
    // Changes the rig before prepare is called, because the devices and the authorization are
    // looked at during the set-up.
    std::function<void(CameraRig&)> arrange;
    CameraFailure failure;
  };
  const std::vector<Case> cases{
      {"no camera at all", [](CameraRig&) {}, cameraFailure(CameraControllerError::noCamerasAvailable)},
      {"only a back camera",
       [](CameraRig& f) { f.cameras->addDevice(CameraDeviceType::builtInWideAngleCamera, CameraPosition::back); },
       cameraFailure(CameraControllerError::noCamerasAvailable)},
      {"camera in use", [](CameraRig& f) { f.addFront()->failOpen("the camera is in use"); },
       CameraFailure{std::nullopt, "the camera is in use"}},
      {"access denied",
       [](CameraRig& f) {
         f.addFront();
         f.cameras->setAuthorizationStatus(platform::CameraAuthorizationStatus::denied);
       },
       CameraFailure{std::nullopt, "The user has denied this app permission to use the camera."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CameraRig fixture;
    c.arrange(fixture);
    auto config = std::make_shared<CameraConfiguration>(fixture.t.env);
    bool onMain = false;
    int calls = 0;
    std::optional<CameraFailure> failure;
    config->prepare([&](std::optional<CameraFailure> f) {
      ++calls;
      onMain = fixture.t.loop->isMainThread();
      failure = std::move(f);
    });
    // Checked before the loop runs: prepare only queues its work, so callers cannot rely on a
    // result when it returns.
    EXPECT_EQ(calls, 0) << "never before the set-up queue ran";
    fixture.t.loop->runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(onMain);
    EXPECT_EQ(failure, c.failure);
    EXPECT_FALSE(config->isSessionRunning());
  }
}

TEST_F(CameraConfigurationTest, ASecondPrepareStopsTheFirstSessionFirst) {
  auto device = addFront();
  auto config = std::make_shared<CameraConfiguration>(t.env);
  prepare(config);
  // Holding the first session keeps the object alive, so its state can still be examined after the
  // configuration has moved on to a new one.
  auto first = config->captureSession;
  prepare(config);
  EXPECT_NE(config->captureSession, first);
  EXPECT_FALSE(first->isRunning());
  EXPECT_TRUE(config->isSessionRunning());
  EXPECT_EQ(device->stopCount(), 1);
  // Two starts and one stop leave exactly one session running on the shared device.
  EXPECT_EQ(device->startCount(), 2);
}

// Covers both ways of having no running session: before the first prepare and after stopSession.
// The callback then gets neither a file nor a failure, so callers must handle both being empty.
TEST_F(CameraConfigurationTest, RecordingOnAStoppedSessionAnswersNothingAtOnce) {
  addFront();
  auto config = std::make_shared<CameraConfiguration>(t.env);
  int calls = 0;
  bool empty = false;
  config->startRecording([&](std::optional<std::filesystem::path> file, std::optional<CameraFailure> failure) {
    ++calls;
    empty = !file && !failure;
  });
  // The loop has not run since the call, so the answer came from inside startRecording.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(empty);
  prepare(config);
  config->stopSession();
  config->startRecording([&](std::optional<std::filesystem::path> file, std::optional<CameraFailure> failure) {
    ++calls;
    empty = !file && !failure;
  });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(empty);
}

TEST_F(CameraConfigurationTest, ARecordingEndsAfterOneSecondInOutputMp4ReplacingTheLastOne) {
  addFront();
  auto config = std::make_shared<CameraConfiguration>(t.env);
  prepare(config);
  const auto file = t.documents / "output.mp4";
  // The leftover file has 5 bytes and the new one 1234, so the size check at the end tells which
  // of them is on disk.
  testing::writeFileOfSize(file, 5);
  encoder->fileSize = 1234;
  std::vector<std::optional<std::filesystem::path>> finished;
  config->startRecording([&](std::optional<std::filesystem::path> f, std::optional<CameraFailure>) { finished.push_back(f); });
  EXPECT_FALSE(std::filesystem::exists(file)) << "the old file goes before recording";
  // 0.999 and 0.001 add up to exactly one second, which puts the end of the recording between the
  // two steps.
  t.loop->advance(0.999);
  EXPECT_TRUE(finished.empty());
  t.loop->advance(0.001);
  t.loop->runUntilIdle();
  ASSERT_EQ(finished.size(), 1u);
  EXPECT_EQ(finished[0], file);
  EXPECT_EQ(std::filesystem::file_size(file), 1234u);
  const auto& times = encoder->log().frameTimes;
  ASSERT_FALSE(times.empty());
  // The last frame must lie within the recorded second yet close to its end, so a recording cut
  // short would fail the lower bound of 0.8.
  EXPECT_LE(times.back(), 1.0);
  EXPECT_GE(times.back(), 0.8);
  // Two more seconds pass without a second report for the same recording.
  t.loop->advance(2.0);
  EXPECT_EQ(finished.size(), 1u);
}

TEST_F(CameraConfigurationTest, PhotosAnswerOnceWithTheImageOrTheError) {
  auto device = addFront();
  device->setStill(testing::solidImage(400, 300));
  auto config = std::make_shared<CameraConfiguration>(t.env);
  prepare(config);
  std::vector<std::pair<platform::ImagePtr, std::optional<CameraFailure>>> answers;
  config->photoCaptureCompletionBlock = [&](platform::ImagePtr image, std::optional<CameraFailure> failure) {
    answers.emplace_back(std::move(image), std::move(failure));
  };
  // The configuration is handed over as the photo delegate and passes the outcome on to the block
  // set above, so that block has to be assigned before the capture.
  config->photoOutput->capturePhoto({}, config);
  t.loop->runUntilIdle();
  // The second capture uses the same session and block, so one failed photo is shown to produce
  // its own answer with an error and no image.
  device->failStill();
  config->photoOutput->capturePhoto({}, config);
  t.loop->runUntilIdle();
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[0].first);
  EXPECT_EQ(answers[0].first->width(), 400);
  EXPECT_FALSE(answers[0].second);
  EXPECT_FALSE(answers[1].first);
  EXPECT_EQ(answers[1].second, (CameraFailure{std::nullopt, "the camera could not take a photo"}));
}

// Before prepare there is no session and the call returns an error; afterwards an empty result
// means success.
TEST_F(CameraConfigurationTest, ThePreviewNeedsARunningSession) {
  auto config = std::make_shared<CameraConfiguration>(t.env);
  auto view = std::make_shared<platform::View>(Rect{0, 0, 390, 844});
  EXPECT_EQ(config->displayPreview(view), cameraFailure(CameraControllerError::captureSessionIsMissing));
  addFront();
  prepare(config);
  EXPECT_FALSE(config->displayPreview(view));
  ASSERT_FALSE(view->layer()->sublayers().empty());
  // The preview layer has to be the lowest sublayer, so that the view's other layers stay visible
  // above it.
  EXPECT_EQ(view->layer()->sublayers()[0], config->previewLayer);
  // The layer takes the full size of the view it is shown in.
  EXPECT_EQ(config->previewLayer->frame, (Rect{0, 0, 390, 844}));
  EXPECT_EQ(config->previewLayer->videoGravity(), platform::VideoGravity::resizeAspectFill);
  EXPECT_EQ(config->previewLayer->connection()->videoOrientation(), platform::VideoOrientation::portrait);
}

}  // namespace
}  // namespace ardenlume
