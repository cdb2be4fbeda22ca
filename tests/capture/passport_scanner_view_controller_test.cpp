/*
 * Runs the passport screen from camera frame to delegate call, with a scripted camera, face
 * detector and text recognizer on a loop whose clock the tests move by hand. Frames and
 * recognition passes are scripted before the clock advances to them. A first pass with a face and
 * text starts a hold, frames during the hold are dropped, and a pass after it delivers the page
 * crop to the recorder.
 */
#include <gtest/gtest.h>

#include "capture/mrz_cutout_geometry.hpp"
#include "capture/passport_scanner_view_controller.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/log_capture.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_recognition.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

// Keeps every pick and error in order, so tests can check how often the delegate was called as
// well as with what.
struct PickRecorder : DocumentPickerDelegate {
  void didPickImage(DocumentPickableController&, platform::ImagePtr image, std::optional<Quadrilateral> quad) override {
    picks.emplace_back(std::move(image), quad);
  }
  void didFailWithError(DocumentPickableController&, ArdenlumeError error) override { errors.push_back(error); }
  std::vector<std::pair<platform::ImagePtr, std::optional<Quadrilateral>>> picks;
  std::vector<ArdenlumeError> errors;
};

// Two 44-character lines in the passport layout, with < as filler; scriptPasses returns them as
// two recognised lines of one candidate each.
const std::string kLine1 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<";
const std::string kLine2 = "L898902C36UTO7408122F1204159ZE184226B<<<<<10";

class PassportScannerViewControllerTest : public ::testing::Test {
 protected:
  // The doubles go into the environment here, before any test builds a screen from it.
  PassportScannerViewControllerTest() {
    t.env->camera = cameras;
    t.env->faceDetector = faces;
    t.env->textRecognizer = text;
    faces->faces = {Rect{100, 100, 80, 80}};
  }

  // Every pass finds a face, a wide text band and (when `mrz`) the two lines.
  void scriptPasses(int count, bool mrz = true) {
    for (int i = 0; i < count; ++i) {
      // The band is 0.9 wide and 0.2 high, within the limits detectTextRegion sets: wider than
      // half the image and at most 0.35 of its height.
      text->textRectangles.push_back(std::vector<Rect>{{0.05, 0.05, 0.9, 0.2}});
      text->outcomes.push_back(mrz ? testing::ScriptedTextRecognizer::lines({{kLine1}, {kLine2}})
                                   : testing::ScriptedTextRecognizer::lines({{"HELLO"}}));
    }
  }

  // The order matters: the view gets its size, the loop runs the camera set-up, layout lets the
  // overlay draw its cut-out, and only then does scanning start. Without the layout step there
  // would be no cut-out to crop to.
  std::shared_ptr<PassportScannerViewController> showScreen() {
    auto screen = std::make_shared<PassportScannerViewController>(t.env);
    screen->delegate = recorder;
    screen->loadViewIfNeeded();
    screen->view()->setFrame({0, 0, 390, 844});
    t.ui->setRootViewController(screen);
    t.loop->runUntilIdle();
    screen->layoutView();
    screen->startScanning();
    t.loop->runUntilIdle();
    return screen;
  }

  // Declared first because members are initialised in order and the camera system below needs
  // t.loop.
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<testing::ScriptedFaceDetector> faces = std::make_shared<testing::ScriptedFaceDetector>();
  std::shared_ptr<testing::ScriptedTextRecognizer> text = std::make_shared<testing::ScriptedTextRecognizer>();
  std::shared_ptr<PickRecorder> recorder = std::make_shared<PickRecorder>();
};

TEST_F(PassportScannerViewControllerTest, HoldsOneSecondThenDeliversThePageCropOnce) {
  testing::LogCapture logs(LogLevel::debug);
  scriptPasses(4);
  // With a one second hold starting at 0.0, the frames at 0.3 and 0.9 fall inside it, 1.2 is the
  // first one past it, and 1.5 arrives after delivery.
  for (double at : {0.0, 0.3, 0.9, 1.2, 1.5}) device->scriptFrame(at, testing::solidImage(1920, 1080));
  auto screen = showScreen();
  ASSERT_TRUE(screen->mrzScannerView());
  ASSERT_TRUE(device->isStreaming());

  // Advancing by nothing still runs what is due now, here the frame at 0.0.
  t.loop->advance(0.0);
  EXPECT_TRUE(recorder->picks.empty()) << "the first pass only starts the hold";
  EXPECT_TRUE(screen->hold().timerStarted());
  t.loop->advance(1.0);
  EXPECT_EQ(logs.count("Waiting ***********"), 2) << "frames at 0.3 s and 0.9 s are dropped";
  EXPECT_TRUE(recorder->picks.empty());
  t.loop->advance(0.2);
  ASSERT_EQ(recorder->picks.size(), 1u);
  EXPECT_FALSE(recorder->picks[0].second) << "no outline from the MRZ camera";
  t.loop->advance(1.0);
  EXPECT_EQ(recorder->picks.size(), 1u) << "exactly once";
  // The third message comes from the frame at 1.5 s: frames after the delivery are dropped like
  // those in the hold.
  EXPECT_EQ(logs.count("Waiting ***********"), 3);

  // The page: the cut-out of the portrait 1080 x 1920 frame grown by 5 % of its height.
  const auto cut = screen->mrzScannerView()->cutoutRect(*testing::solidImage(1080, 1920));
  ASSERT_TRUE(cut);
  const auto& page = recorder->picks[0].first;
  // The margin is added on both sides, so each dimension gains a tenth of the height: a cut-out
  // 560 high gains 28 per side, 56 in all.
  EXPECT_NEAR(page->width(), cut->width + 0.1 * cut->height, 2.0) << "grown to whole pixels";
  EXPECT_NEAR(page->height(), cut->height * 1.1, 2.0);
  EXPECT_TRUE(recorder->errors.empty());
}

TEST_F(PassportScannerViewControllerTest, PassesWithoutMrzLinesCountButFramesWithoutAFaceDoNot) {
  // The recognizer reads only HELLO in these passes, and the hold still runs and ends in a pick at
  // 1.1 s.
  scriptPasses(3, false);
  for (double at : {0.0, 1.1}) device->scriptFrame(at, testing::solidImage(1920, 1080));
  auto screen = showScreen();
  t.loop->advance(1.5);
  EXPECT_EQ(recorder->picks.size(), 1u);

  faces->faces.clear();
  device->clearFrames();
  // These frames span 2.2 s, more than twice the hold, so a hold started by mistake would have
  // shown up as a second pick.
  for (double at : {0.0, 1.1, 2.2}) device->scriptFrame(at, testing::solidImage(1920, 1080));
  screen->stopScanning();
  screen->startScanning();
  t.loop->advance(3);
  EXPECT_EQ(recorder->picks.size(), 1u);
  EXPECT_FALSE(screen->hold().timerStarted()) << "text without a face never starts the hold";
}

TEST_F(PassportScannerViewControllerTest, NoCameraReportsCameraAccessFailed) {
  // Must come before showScreen, because the camera set-up runs there.
  cameras->removeAllDevices();
  auto screen = showScreen();
  t.loop->runUntilIdle();
  // Set-up and start can each report the missing camera, so one error or more is accepted and the
  // first is compared.
  ASSERT_GE(recorder->errors.size(), 1u);
  EXPECT_EQ(recorder->errors[0].errorCode(), ArdenlumeError::cameraAccessFailed().errorCode());
}

}  // namespace
}  // namespace ardenlume
