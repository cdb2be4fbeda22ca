/*
 * Drives the camera picker on a simulated clock, with a scripted camera and a detector that gives
 * one fixed rectangle. The rig puts a picker on screen; startScanning gives it a child screen that
 * runs the camera, and advancing the loop delivers frames, fires timers and brings results to the
 * recorder. Times in the tests are sums of these advances, so changing one shifts the checks after
 * it. The auto-scan flag lives in the shared CaptureSession and is cleared when a rig is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "capture/capture_session.hpp"
#include "capture/document_camera_picker.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "extensions/instantiate.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_recognition.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::CameraAuthorizationStatus;

struct PickerRecorder : DocumentPickerDelegate {
  void didPickImage(DocumentPickableController&, platform::ImagePtr image, std::optional<Quadrilateral> quad) override {
    picks.emplace_back(std::move(image), quad);
  }
  void didFailWithError(DocumentPickableController&, ArdenlumeError error) override { errors.push_back(error); }
  std::vector<std::pair<platform::ImagePtr, std::optional<Quadrilateral>>> picks;
  std::vector<ArdenlumeError> errors;
};

// A picker on screen over a scripted camera and rectangle detector.
struct PickerRig {
  PickerRig() {
    t.env->camera = cameras;
    t.env->rectangleDetector = detector;
    // Normalised corners with y running upwards: the top edge is at 0.8, the bottom edge at 0.2.
    // The same answer for each frame makes the outline perfectly steady.
    detector->answer = std::vector<platform::RectangleObservation>{{{0.25, 0.8}, {0.75, 0.8}, {0.75, 0.2}, {0.25, 0.2}, 0.95F}};
    // The still is smaller than the 1920 x 1080 preview frames, so a picked width of 960 proves
    // that the photo was delivered and not a preview frame.
    device->setStill(testing::solidImage(960, 540));
  }
  ~PickerRig() { CaptureSession::current().isAutoScanEnabled = false; }

  // Connects the recorder before the view goes up and gives the view a size and a layout pass, so
  // startScanning finds a finished picker.
  std::shared_ptr<DocumentCameraPicker> showPicker() {
    auto picker = instantiate<DocumentCameraPicker>(documentPickerStoryboard(t.env));
    picker->pickerDelegate = recorder;
    t.ui->setRootViewController(picker);
    picker->view()->setFrame({0, 0, 390, 844});
    picker->layoutView();
    t.loop->runUntilIdle();
    return picker;
  }

  testing::TestEnvironment t;
  // Members are built in this order: the camera system needs the loop in t, and the device comes
  // from the camera system.
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<testing::ScriptedRectangleDetector> detector = std::make_shared<testing::ScriptedRectangleDetector>();
  std::shared_ptr<PickerRecorder> recorder = std::make_shared<PickerRecorder>();
};

class DocumentCameraPickerTest : public ::testing::Test, public PickerRig {};

TEST_F(DocumentCameraPickerTest, AutoCaptureIsArmedTwoSecondsAfterTheFirstOutlineAndTakesThePhoto) {
  // Frames come at 0.1 s, 0.2 s and so on, so advancing by 0.3 s delivers three of them.
  device->scriptFrames(0.1, 0.1, 60, testing::solidImage(1920, 1080));
  auto picker = showPicker();
  picker->startScanning();
  auto screen = picker->controller();
  ASSERT_TRUE(screen);
  EXPECT_FALSE(screen->isAutoScanEnabled());
  EXPECT_TRUE(t.ui->isIdleTimerDisabled()) << "the screen stays lit while the camera runs";

  t.loop->advance(0.3);  // the third outline: first report
  EXPECT_TRUE(picker->isDetectedFirstRect());
  ASSERT_TRUE(screen->quadView()->viewQuad());
  // The clock now stands at 2.299 s; the outline was first reported at 0.3 s, so the timer is due
  // at 2.3 s.
  t.loop->advance(1.999);
  EXPECT_FALSE(screen->isAutoScanEnabled()) << "not before 2.0 s";
  EXPECT_TRUE(recorder->picks.empty());
  t.loop->advance(0.001);
  EXPECT_TRUE(screen->isAutoScanEnabled());
  EXPECT_TRUE(CaptureSession::current().isAutoScanEnabled);

  // From the frame at 2.3 s on, steady results count: the 17th (3.9 s) takes the photo.
  t.loop->advance(1.5);
  // At 3.8 s sixteen steady results have been counted, from 2.3 s on, one short of a capture.
  EXPECT_TRUE(recorder->picks.empty());
  t.loop->advance(0.1);
  ASSERT_EQ(recorder->picks.size(), 1u);
  EXPECT_EQ(recorder->picks[0].first->width(), 960);
  EXPECT_TRUE(recorder->picks[0].second);
  EXPECT_TRUE(recorder->errors.empty());
  // The script still has 21 frames, from 4.0 s to 6.0 s. That would be enough for another 17
  // steady results, so a second photo would show up here.
  t.loop->advance(3);
  EXPECT_EQ(recorder->picks.size(), 1u) << "one photo per start";
}

TEST_F(DocumentCameraPickerTest, ARescanBuildsAFreshScreenThatArmsItsOwnTimer) {
  device->scriptFrames(0.1, 0.1, 80, testing::solidImage(1920, 1080));
  auto picker = showPicker();
  picker->startScanning();
  auto first = picker->controller();
  t.loop->advance(1.0);  // armed at 0.3 s, due at 2.3 s
  picker->startScanning();
  auto second = picker->controller();
  ASSERT_NE(first, second);
  // The restart clears the picker's flag, so the new screen's first report counts as a first
  // outline again.
  EXPECT_FALSE(picker->isDetectedFirstRect());
  EXPECT_FALSE(second->isAutoScanEnabled());
  EXPECT_FALSE(first->parent()) << "the old screen is removed";
  t.loop->advance(1.5);  // past the first screen's timer
  EXPECT_FALSE(second->isAutoScanEnabled()) << "the old timer does not arm the new screen";
  // The new screen sees its third outline near 1.3 s and is due near 3.3 s, so it is unarmed at
  // 2.5 s and armed at 3.5 s.
  t.loop->advance(1.0);
  EXPECT_TRUE(second->isAutoScanEnabled());
}

TEST_F(DocumentCameraPickerTest, CameraProblemsReportCameraAccessFailed) {
  struct Case {
    const char* name;
    // Runs after the rig is built but before the picker is shown, so the fault is in place when
    // scanning starts.
    std::function<void(PickerRig&)> arrange;
  };
  const std::vector<Case> cases{
      {"no camera", [](PickerRig& f) { f.cameras->removeAllDevices(); }},
      {"access denied",
       [](PickerRig& f) { f.cameras->setAuthorizationStatus(CameraAuthorizationStatus::denied); }},
      {"access refused when asked",
       [](PickerRig& f) {
         // With the status undecided the picker has to ask first, and the scripted answer is no.
         f.cameras->setAuthorizationStatus(CameraAuthorizationStatus::notDetermined);
         f.cameras->setAccessAnswer(false);
       }},
      {"camera cannot be configured", [](PickerRig& f) { f.device->failLock(); }},
      {"camera cannot be opened", [](PickerRig& f) { f.device->failOpen(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig for each case keeps an earlier fault or error out of the count of exactly one.
    PickerRig fixture;
    c.arrange(fixture);
    auto picker = fixture.showPicker();
    picker->startScanning();
    fixture.t.loop->runUntilIdle();
    ASSERT_EQ(fixture.recorder->errors.size(), 1u);
    EXPECT_EQ(fixture.recorder->errors[0].errorCode(), ArdenlumeError::cameraAccessFailed().errorCode());
  }
}

TEST_F(DocumentCameraPickerTest, TapFocusesThereAndAFailedFocusIsACameraFailure) {
  auto picker = showPicker();
  picker->startScanning();
  t.loop->runUntilIdle();
  auto screen = picker->controller();
  screen->view()->setFrame({0, 0, 390, 844});
  screen->layoutView();
  // The middle of the 390 x 844 view, which is 0.5 in the camera's normalised coordinates.
  screen->touchesBegan({195, 422});
  ASSERT_TRUE(screen->focusRectangle());
  EXPECT_DOUBLE_EQ(screen->focusRectangle()->frame().midX(), 195);
  EXPECT_EQ(screen->focusRectangle()->layer()->borderColor, platform::Color::white());
  ASSERT_TRUE(device->focusPointOfInterest());
  EXPECT_NEAR(device->focusPointOfInterest()->x, 0.5, 1e-9);
  EXPECT_EQ(device->focusMode(), platform::FocusMode::autoFocus);

  // The subject changes: continuous focus again, the square fades after 1 s.
  cameras->post(platform::CameraNotification::subjectAreaDidChange, device.get());
  EXPECT_EQ(device->focusMode(), platform::FocusMode::continuousAutoFocus);
  t.loop->advance(1.0);
  EXPECT_TRUE(screen->focusRectangle());
  // The square is still there at 1.0 s, when the fade is due, and must be gone 0.3 s later.
  t.loop->advance(0.3);
  EXPECT_FALSE(screen->focusRectangle());

  // The earlier tap locked the device without trouble, so the one error counted below comes from
  // the next tap.
  device->failLock();
  screen->touchesBegan({10, 10});
  t.loop->runUntilIdle();
  EXPECT_EQ(recorder->errors.size(), 1u);
}

TEST_F(DocumentCameraPickerTest, LeavingTheScreenStopsTheCameraAndTheTorch) {
  auto picker = showPicker();
  picker->startScanning();
  t.loop->runUntilIdle();
  ASSERT_TRUE(device->isStreaming());
  ASSERT_EQ(CaptureSession::current().switchTorch(), FlashState::on);
  picker->startScanning();  // the old screen leaves
  t.loop->runUntilIdle();
  EXPECT_EQ(device->torchMode(), platform::TorchMode::off);
  // Both screens share this device, so one stop together with a running stream means that the old
  // session ended and a new one began.
  EXPECT_EQ(device->stopCount(), 1);
  EXPECT_TRUE(device->isStreaming()) << "the new screen started its own session";
}

}  // namespace
}  // namespace ardenlume
