/*
 * A capture session is driven from scripted frames to the finished photo, with everything it
 * reports gathered by a recorder. Frames go through a scripted rectangle detector; agreeing
 * outlines become a result, enough steady results trigger a photo, and its outline is scaled to
 * the photo's size. Time moves only when the loop is advanced, so the tests can stop between two
 * frames and count. Other tests take the failing paths: refused access, no camera, failed set-up
 * and failed photo. Auto-scan and editing flags live in a session object shared by all managers,
 * so the fixture sets them for each test.
 */
#include <gtest/gtest.h>

#include "capture/capture_session.hpp"
#include "capture/capture_session_manager.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_recognition.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::CameraAuthorizationStatus;

struct Recorder : RectangleDetectionDelegateProtocol {
  void captureSessionManager(CaptureSessionManager&, CaptureFailureKind kind) override { failures.push_back(kind); }
  void didStartCapturingPicture(CaptureSessionManager& manager) override {
    ++captureStarts;
    // The session is stopped from inside the callback, as an owner may do. The photo already asked
    // for must still arrive after that.
    manager.stopSession();
  }
  // The outline is optional here and below, so a photo without one, or a cleared outline, is
  // recorded as such.
  void didCapturePicture(CaptureSessionManager&, platform::ImagePtr picture, std::optional<Quadrilateral> quad) override {
    pictures.emplace_back(std::move(picture), quad);
  }
  void didDetectQuad(CaptureSessionManager&, std::optional<Quadrilateral> quad, Size size) override {
    quads.emplace_back(quad, size);
  }
  std::vector<CaptureFailureKind> failures;
  int captureStarts = 0;
  std::vector<std::pair<platform::ImagePtr, std::optional<Quadrilateral>>> pictures;
  std::vector<std::pair<std::optional<Quadrilateral>, Size>> quads;
};

// Corners are fractions of the image with y counted from the bottom. In a 1920 x 1080 frame,
// (0.25, 0.8) is x = 480 and y = 1080 - 864 = 216 from the top.
platform::RectangleObservation cardObservation() {
  return {{0.25, 0.8}, {0.75, 0.8}, {0.75, 0.2}, {0.25, 0.2}, 0.95F};
}

class CaptureSessionManagerTest : public ::testing::Test {
 protected:
  // The environment is filled before any manager is made from it. The editing flag is cleared
  // because taking a photo leaves it set in the shared session, where a later test would find it.
  CaptureSessionManagerTest() {
    t.env->camera = cameras;
    t.env->rectangleDetector = detector;
    CaptureSession::current().isAutoScanEnabled = true;
    CaptureSession::current().isEditing = false;
  }
  // Auto-scan is switched off again so the shared session does not carry it into other tests.
  ~CaptureSessionManagerTest() override { CaptureSession::current().isAutoScanEnabled = false; }

  std::shared_ptr<CaptureSessionManager> make() {
    return CaptureSessionManager::make(t.env, std::make_shared<platform::PreviewLayer>(), recorder);
  }

  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<testing::ScriptedRectangleDetector> detector = std::make_shared<testing::ScriptedRectangleDetector>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(CaptureSessionManagerTest, SteadyCardIsPhotographedOnTheSeventeenthSteadyResultWithTheOutlineScaled) {
  detector->answer = std::vector{cardObservation()};
  device->scriptFrames(0.1, 0.1, 30, testing::solidImage(1920, 1080));
  device->setStill(testing::solidImage(2016, 1512));
  auto manager = make();
  ASSERT_TRUE(manager);
  ASSERT_TRUE(manager->isConfigured());
  manager->startSession();
  t.loop->runUntilIdle();
  ASSERT_TRUE(manager->captureSession()->isRunning());

  // Two frames have passed, at 0.1 and 0.2 s. The step after this one brings the third, whose
  // outline agrees with the others and makes the first result.
  t.loop->advance(0.25);
  EXPECT_TRUE(recorder->quads.empty()) << "two outlines give no result";
  t.loop->advance(0.1);
  ASSERT_EQ(recorder->quads.size(), 1u);
  ASSERT_TRUE(recorder->quads[0].first);
  EXPECT_EQ(recorder->quads[0].first->topLeft, (Point{480, 1080 - 864}));
  EXPECT_EQ(recorder->quads[0].second, (Size{1920, 1080}));

  // This moves from 0.35 s to 1.95 s, and the next step takes in the frame at 2.0 s. Stopping
  // between frames keeps the count exact.
  t.loop->advance(1.6);  // frames 4..19: sixteen steady results
  EXPECT_EQ(recorder->captureStarts, 0);
  t.loop->advance(0.1);  // the 17th
  EXPECT_EQ(recorder->captureStarts, 1);
  ASSERT_EQ(recorder->pictures.size(), 1u);
  EXPECT_FALSE(manager->captureSession()->isRunning()) << "the session stops once the photo is taken";
  EXPECT_TRUE(CaptureSession::current().isEditing);

  const auto& [picture, quad] = recorder->pictures[0];
  EXPECT_EQ(picture->width(), 2016);
  EXPECT_EQ(picture->orientation(), platform::ImageOrientation::right);
  // The frame's height becomes the upright photo's width, so both directions are scaled
  // separately: x = 1512 - 216 * 1.4 = 1209.6 and y = 480 * 1.05 = 504.
  ASSERT_TRUE(quad);
  // Frame (480, 216) in a stored 2016 x 1512 photo turned upright (1512 x 2016).
  EXPECT_NEAR(quad->topLeft.x, 1512 - 216 * 1512.0 / 1080, 1e-6);
  EXPECT_NEAR(quad->topLeft.y, 480 * 2016.0 / 1920, 1e-6);
  EXPECT_EQ(recorder->quads.size(), 3u) << "shown at the capture and again with the photo";

  // Scripted frames remain up to 3.0 s, yet they must not lead to a second photo.
  t.loop->advance(2);
  EXPECT_EQ(recorder->pictures.size(), 1u);
  EXPECT_TRUE(recorder->failures.empty());
}

TEST_F(CaptureSessionManagerTest, AccessIsAskedForWhenUndecidedAndDenialIsAFailure) {
  struct Case {
    CameraAuthorizationStatus status;
    bool answer;
    // The answer matters only where the status is undecided. The denied and restricted rows carry
    // a true answer to show that it is not asked for.
    bool runs;
    int requests;
  };
  for (const Case& c : {Case{CameraAuthorizationStatus::authorized, true, true, 0},
                        Case{CameraAuthorizationStatus::notDetermined, true, true, 1},
                        Case{CameraAuthorizationStatus::notDetermined, false, false, 1},
                        Case{CameraAuthorizationStatus::denied, true, false, 0},
                        Case{CameraAuthorizationStatus::restricted, true, false, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.status));
    // A new camera system for each row keeps its request count to that row. It has to be in the
    // environment before the manager is made.
    auto system = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
    system->addDevice();
    system->setAuthorizationStatus(c.status);
    system->setAccessAnswer(c.answer);
    t.env->camera = system;
    recorder->failures.clear();
    auto manager = make();
    manager->startSession();
    t.loop->runUntilIdle();
    EXPECT_EQ(manager->captureSession()->isRunning(), c.runs);
    EXPECT_EQ(system->accessRequests(), c.requests);
    if (c.runs) {
      EXPECT_TRUE(recorder->failures.empty());
    } else {
      EXPECT_EQ(recorder->failures, std::vector{CaptureFailureKind::authorization});
    }
  }
}

TEST_F(CaptureSessionManagerTest, MissingCameraAndSetUpFailuresAreReported) {
  // Two set-up problems end differently. A camera that cannot be locked still gives a manager,
  // though an unconfigured one; with no camera at all, make returns null and tells the delegate
  // right away.
  device->failLock();
  auto unconfigured = CaptureSessionManager::make(t.env, std::make_shared<platform::PreviewLayer>());
  ASSERT_TRUE(unconfigured);
  EXPECT_FALSE(unconfigured->isConfigured());
  // A failed lock must not leave the device held.
  EXPECT_FALSE(device->isLockedForConfiguration());
  // Created without a delegate, the failure is told when the session is started.
  unconfigured->setDelegate(recorder);
  unconfigured->startSession();
  // The loop has not run, so the failure is reported within startSession.
  EXPECT_EQ(recorder->failures, std::vector{CaptureFailureKind::inputDevice});

  cameras->removeAllDevices();
  recorder->failures.clear();
  EXPECT_FALSE(make());
  EXPECT_EQ(recorder->failures, std::vector{CaptureFailureKind::inputDevice});
}

TEST_F(CaptureSessionManagerTest, CaptureErrorsBecomeFailures) {
  detector->answer = std::vector{cardObservation()};
  device->scriptFrames(0.1, 0.1, 30, testing::solidImage(1920, 1080));
  device->failStill();
  auto manager = make();
  manager->startSession();
  // Three seconds cover all thirty frames, so the single failure also shows that the later frames
  // start no further attempt.
  t.loop->advance(3);
  EXPECT_EQ(recorder->failures, std::vector{CaptureFailureKind::capture});
  EXPECT_TRUE(recorder->pictures.empty());
}

TEST_F(CaptureSessionManagerTest, SevenFramesWithoutACardClearTheOutline) {
  device->scriptFrames(0.1, 0.1, 5, testing::solidImage(1920, 1080));
  auto manager = make();
  detector->answer = std::vector{cardObservation()};
  // Five frames arrive by 0.55 s: the third gives the outline, and the fourth and fifth only
  // confirm it.
  manager->startSession();
  t.loop->advance(0.55);
  ASSERT_EQ(recorder->quads.size(), 1u) << "steady outlines are not reported again";
  detector->answer = std::vector<platform::RectangleObservation>{};
  // Misses come at 0.6 to 1.2 s. Advancing to 1.15 s takes in six of them and the next step the
  // last, which reports a result with no outline.
  device->scriptFrames(0.6, 0.1, 7, testing::solidImage(1920, 1080));
  t.loop->advance(0.6);  // six misses
  EXPECT_EQ(recorder->quads.size(), 1u);
  t.loop->advance(0.1);  // the seventh
  ASSERT_EQ(recorder->quads.size(), 2u);
  EXPECT_FALSE(recorder->quads.back().first);
}

}  // namespace
}  // namespace ardenlume
