/*
 * Exercises the overlay that draws the document cut-out and the camera view that contains it. The
 * view sets up its session asynchronously, so the tests run the loop until idle before they read
 * session state, and a cut-out exists only once the overlay has been laid out and drawn. Frames
 * and failures reach a recorder through the delegate, while background and foreground notices are
 * posted through the scripted camera system.
 */
#include <gtest/gtest.h>

#include "capture/pellix_cutout_view.hpp"
#include "capture/pellix_mrz_scanner_view.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::CameraNotification;

TEST(PellixCutoutViewTest, CutoutExistsOnlyAfterARedrawAndFollowsTheSize) {
  auto overlay = std::make_shared<PellixCutoutView>();
  overlay->setFrame({0, 0, 390, 844});
  EXPECT_FALSE(overlay->cutoutRect());
  EXPECT_EQ(overlay->backgroundColor, (platform::Color{0, 0, 0, 0.45}));
  overlay->layoutIfNeeded();
  overlay->displayIfNeeded();
  ASSERT_TRUE(overlay->cutoutRect());
  // In portrait the width governs: 351 is 0.9 of 390, and the 1.42 ratio then gives a height of
  // about 247.2.
  EXPECT_NEAR(overlay->cutoutRect()->width, 351, 1e-9);
  EXPECT_NEAR(overlay->cutoutRect()->height, 351 / 1.42, 1e-9);
  EXPECT_EQ(overlay->outlineLayer()->strokeColor, platform::Color::white());
  EXPECT_DOUBLE_EQ(overlay->outlineLayer()->lineWidth, 3);
  // Under the even-odd rule the area inside both the outer and the inner shape stays unfilled,
  // which leaves the cut-out as a hole in the dimming.
  EXPECT_TRUE(overlay->maskFillsEvenOdd());

  overlay->setFrame({0, 0, 844, 390});
  overlay->layoutIfNeeded();
  overlay->displayIfNeeded();
  // In landscape the height governs, since 0.9 of 844 would need a height of about 535 in a 390
  // high view. 292.5 is 0.75 of 390, the width is 415.35, and centring puts x at 214.325.
  EXPECT_NEAR(overlay->cutoutRect()->height, 292.5, 1e-9);
  EXPECT_NEAR(overlay->cutoutRect()->x, (844 - 292.5 * 1.42) / 2, 1e-9);
}

// Failures are counted, not flagged, so a report from the set-up can be told from a later one from
// startScanning.
struct ViewRecorder : PellixMRZScannerViewDelegate {
  void didOutputSampleBuffer(PellixMRZScannerView&, const platform::VideoFrame& frame) override {
    frames.push_back(frame);
  }
  void didFailWithError(PellixMRZScannerView&) override { ++failures; }
  std::vector<platform::VideoFrame> frames;
  int failures = 0;
};

// The members are public because the arrange lambdas below reach them through a reference to this
// class; a derived test body may not use protected members that way.
class PellixMRZScannerViewTest : public ::testing::Test {
 public:
  PellixMRZScannerViewTest() { t.env->camera = cameras; }
  std::shared_ptr<PellixMRZScannerView> makeView() {
    auto view = PellixMRZScannerView::make(t.env, {0, 0, 390, 844});
    // Set before the loop runs, so that failures from the queued set-up already reach the
    // recorder.
    view->delegate = recorder;
    return view;
  }
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<ViewRecorder> recorder = std::make_shared<ViewRecorder>();
};

TEST_F(PellixMRZScannerViewTest, SetsUpAPortraitSessionAndDeliversFramesOnItsProcessingQueue) {
  auto view = makeView();
  device->scriptFrame(0.1, testing::solidImage(1920, 1080));
  view->startScanning();  // before set-up has run: waits for it on the session queue
  t.loop->runUntilIdle();
  EXPECT_EQ(recorder->failures, 0);
  EXPECT_TRUE(view->captureSession->isRunning());
  EXPECT_TRUE(view->isScanning());
  EXPECT_EQ(view->captureSession->sessionPreset(), platform::SessionPreset::hd1920x1080);
  ASSERT_FALSE(view->layer()->sublayers().empty());
  EXPECT_EQ(view->layer()->sublayers().front(), view->videoPreviewLayer) << "the picture is the lowest layer";
  EXPECT_EQ(view->videoPreviewLayer->videoGravity(), platform::VideoGravity::resizeAspectFill);

  EXPECT_FALSE(view->cutoutRect(*testing::solidImage(1080, 1920))) << "no cut-out before the overlay draws";
  view->layoutIfNeeded();
  auto inFrame = view->cutoutRect(*testing::solidImage(1080, 1920));
  ASSERT_TRUE(inFrame);
  const double s = 844.0 / 1920;  // the portrait frame fills the view's height
  // Dividing by the scale turns view units into frame pixels: 351 / 0.4396 is about 798.5, which
  // leaves about 140.8 on either side of the 1080 wide frame.
  EXPECT_NEAR(inFrame->width, 351 / s, 1e-6);
  EXPECT_NEAR(inFrame->x, (1080 - 351 / s) / 2, 1e-6);

  // Moves the clock past 0.1 s, when the scripted frame is due.
  t.loop->advance(0.2);
  ASSERT_EQ(recorder->frames.size(), 1u);
  EXPECT_EQ(recorder->frames[0].image->width(), 1080) << "turned to portrait";
  EXPECT_EQ(recorder->frames[0].image->channels(), 4);
}

TEST_F(PellixMRZScannerViewTest, CameraProblemsAreReportedOnTheMainQueue) {
  struct Case {
    const char* name;
    std::function<void(PellixMRZScannerViewTest&)> arrange;
  };
  for (const auto& c : std::vector<Case>{
           {"no back camera", [](auto& f) { f.cameras->removeAllDevices(); }},
           {"input cannot be made", [](auto& f) { f.device->failOpen(); }},
       }) {
    SCOPED_TRACE(c.name);
    recorder->failures = 0;
    // Each case starts with one fresh device, so a device told to fail by an earlier case is not
    // carried over.
    cameras->removeAllDevices();
    device = cameras->addDevice();
    c.arrange(*this);
    auto view = makeView();
    t.loop->runUntilIdle();
    EXPECT_EQ(recorder->failures, 1) << "from the set-up";
    view->startScanning();
    t.loop->runUntilIdle();
    EXPECT_EQ(recorder->failures, 2) << "no input to start";
    EXPECT_FALSE(view->captureSession->isRunning());
  }
}

TEST_F(PellixMRZScannerViewTest, BackgroundStopsTheSessionAndForegroundRestartsItOnlyIfItRan) {
  auto view = makeView();
  t.loop->runUntilIdle();
  // Nothing has been started yet, so this pair must not leave a restart behind.
  cameras->post(CameraNotification::applicationDidEnterBackground);
  cameras->post(CameraNotification::applicationWillEnterForeground);
  t.loop->runUntilIdle();
  EXPECT_FALSE(view->captureSession->isRunning()) << "it was not running";

  view->startScanning();
  t.loop->runUntilIdle();
  ASSERT_TRUE(view->isScanning());
  cameras->post(CameraNotification::applicationDidEnterBackground);
  // Pausing and stopping the session take effect inside post, with no loop run in between;
  // isScanning turns false only after the loop has run.
  EXPECT_TRUE(view->isScanningPaused());
  EXPECT_FALSE(view->captureSession->isRunning());
  t.loop->runUntilIdle();
  EXPECT_FALSE(view->isScanning());
  cameras->post(CameraNotification::applicationWillEnterForeground);
  t.loop->runUntilIdle();
  EXPECT_FALSE(view->isScanningPaused());
  EXPECT_TRUE(view->captureSession->isRunning());
  // One start from startScanning and one from the return to the foreground; the earlier pair of
  // notices added none.
  EXPECT_EQ(device->startCount(), 2);
}

}  // namespace
}  // namespace ardenlume
