/*
 * Recognised codes are followed from the camera to the screen's owner, using a scripted camera, a
 * scripted detector and a virtual loop that moves time by hand. The fixture puts the scripted
 * parts into the environment, builds a screen for a state and records what the owner is told and
 * on which queue. Codes reach the screen either as detector results on scripted frames or as
 * batches passed straight to its callback on the video queue. Work is queued, so most checks come
 * after the loop has run; those made before it show what happens at once. The remaining tests
 * cover set-up failures, layout and the move to and from the background.
 */
#include "barcode/barcode_scanner_view_controller.hpp"

#include <gtest/gtest.h>

#include "ardenlume/barcode_scanner.hpp"
#include "barcode/barcode_scanner_access.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/scripted_barcode_detector.hpp"
#include "support/scripted_camera.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::BarcodeFormat;
using platform::MetadataObjectType;

// Results and failures share one queue list, so a test that looks at queues expects one entry for
// each call of either kind.
struct OwnerRecorder : BarcodeScannerControllerDelegate {
  explicit OwnerRecorder(std::shared_ptr<platform::VirtualDispatcher> dispatcher) : loop(std::move(dispatcher)) {}
  void handleBarcodeData(std::shared_ptr<BarcodeData> data) override {
    received.push_back(std::move(data));
    // The queue is read while the callback runs, since the name would no longer apply once the
    // loop has moved on.
    queues.push_back(loop->currentQueue());
  }
  void didFailWithError(ArdenlumeError error) override {
    errors.push_back(error.errorCode());
    queues.push_back(loop->currentQueue());
  }
  std::shared_ptr<platform::VirtualDispatcher> loop;
  std::vector<std::shared_ptr<BarcodeData>> received;
  std::vector<std::int64_t> errors;
  std::vector<std::string> queues;  // where each call ran; empty for the main loop
};

// Passing no text makes a code that was located but not read, which differs from a code with empty
// text. Neither may reach the parser.
std::shared_ptr<const platform::MetadataObject> code(std::optional<std::string> text) {
  return std::make_shared<platform::MachineReadableCodeObject>(MetadataObjectType::pdf417Code, Rect{}, std::move(text));
}

class BarcodeScannerViewControllerTest : public ::testing::Test {
 protected:
  BarcodeScannerViewControllerTest() {
    t.env->camera = cameras;
    t.env->barcodeDetector = detector;
  }

  std::shared_ptr<BarcodeScannerViewController> makeScreen(std::optional<std::string> state = "IRQ") {
    auto screen = std::make_shared<BarcodeScannerViewController>(t.env);
    // State and owner are set before loading, because loading queues the camera set-up, and a
    // failure there is already reported to the owner.
    screen->setIssuingState(std::move(state));
    screen->setScannerDelegate(owner);
    screen->loadViewIfNeeded();
    // The view gets a size by hand, as this screen is not placed in a window. Scanning is not
    // started either; that is left to the test.
    screen->view()->setFrame({0, 0, 390, 844});
    return screen;
  }

  std::shared_ptr<BarcodeScannerViewController> showScreen(std::optional<std::string> state = "IRQ") {
    auto screen = makeScreen(std::move(state));
    // Showing the screen as root is what starts scanning. The loop runs before the layout so
    // queued set-up is done, and again after it for whatever the layout queued.
    t.ui->setRootViewController(screen);
    t.loop->runUntilIdle();
    screen->layoutView();
    t.loop->runUntilIdle();
    return screen;
  }

  std::vector<std::string> mrzs() const {
    std::vector<std::string> out;
    for (const auto& data : owner->received) out.push_back(data->mrz.value_or("<none>"));
    return out;
  }

  // Members are built in this order, and the cameras and the recorder take the loop from the
  // environment, so it has to stay first.
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedCameraSystem> cameras = std::make_shared<testing::ScriptedCameraSystem>(t.loop);
  std::shared_ptr<testing::ScriptedCameraDevice> device = cameras->addDevice();
  std::shared_ptr<testing::ScriptedBarcodeDetector> detector = std::make_shared<testing::ScriptedBarcodeDetector>();
  std::shared_ptr<OwnerRecorder> owner = std::make_shared<OwnerRecorder>(t.loop);
};

TEST_F(BarcodeScannerViewControllerTest, OnlyCodesWithTextAreParsedInBatchOrderOnTheMainQueue) {
  struct Case {
    const char* name;
    platform::MetadataObjects batch;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"a code, a face and an empty code",
       {code("A|1"), std::make_shared<platform::MetadataObject>(MetadataObjectType::face, Rect{}), code("")},
       {"A|"}},
      {"two codes", {code("B|2"), code("C|3")}, {"B|", "C|"}},
      {"a code without text", {code(std::nullopt)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The recorder belongs to the fixture and outlives each round, so it is emptied for the next
    // case.
    owner->received.clear();
    owner->queues.clear();
    auto screen = makeScreen();
    t.loop->runUntilIdle();
    // No batch here yields 99 results, so if the queued block did not run, the check for 0 would
    // fail instead of passing by accident.
    std::size_t parsedDuringBatch = 99;
    // The block captures by reference, which works because the loop runs it below, before the
    // locals of this round go away.
    screen->scannerView()->videoProcessQueue()->async([&] {
      screen->didOutputMetadataObjects(*screen->scannerView(), c.batch);
      parsedDuringBatch = owner->received.size();
    });
    t.loop->runUntilIdle();
    EXPECT_EQ(parsedDuringBatch, 0u) << "parsing waits for the main queue";
    EXPECT_EQ(mrzs(), c.expected);
    // One empty name per result: every hand-over ran on the main loop although the batch came in
    // on the video queue.
    EXPECT_EQ(owner->queues, std::vector<std::string>(c.expected.size(), ""));
  }
}

TEST_F(BarcodeScannerViewControllerTest, AHandOverStopsDetectionUntilScanningStartsAgain) {
  detector->setCodes({testing::scriptedCode(BarcodeFormat::qr, "IDIRQ<<|X")});
  // Frames come at 0.1 s, 0.2 s and so on up to 1.0 s, so advancing by 1.05 s passes all ten. Only
  // the first is examined, because its code ends detection.
  device->scriptFrames(0.1, 0.1, 10, testing::solidImage(1920, 1080));
  auto screen = showScreen();
  ASSERT_TRUE(device->isStreaming());
  t.loop->advance(1.05);
  EXPECT_EQ(mrzs(), std::vector<std::string>{"IDIRQ<<|"}) << "one hand-over for ten frames";
  EXPECT_EQ(detector->detectCount(), 1) << "nothing is examined after the hand-over";
  EXPECT_EQ(detector->lastFormats(), (std::vector<BarcodeFormat>{BarcodeFormat::ean8, BarcodeFormat::ean13,
                                                                 BarcodeFormat::pdf417, BarcodeFormat::qr}));

  // A batch arriving meanwhile is turned away.
  screen->scannerView()->videoProcessQueue()->async(
      [&] { screen->didOutputMetadataObjects(*screen->scannerView(), {code("LATE|")}); });
  t.loop->runUntilIdle();
  EXPECT_EQ(mrzs().size(), 1u);

  screen->stopScanning();
  // The old frames are dropped and a single new one is scripted, so the second hand-over can be
  // tied to that frame and to the new start.
  device->clearFrames();
  device->scriptFrame(0.1, testing::solidImage(1920, 1080));
  screen->startScanning();
  t.loop->advance(0.2);
  EXPECT_EQ(mrzs(), (std::vector<std::string>{"IDIRQ<<|", "IDIRQ<<|"})) << "read again after a new start";
}

TEST_F(BarcodeScannerViewControllerTest, FramesWithoutCodesKeepDetectionRunning) {
  device->scriptFrames(0.1, 0.1, 5, testing::solidImage(1920, 1080));
  auto screen = showScreen();
  // The five frames fall at 0.1 to 0.5 s. With no codes set, the detector is asked for each of
  // them, in contrast to the single request after a hand-over.
  t.loop->advance(0.55);
  EXPECT_EQ(detector->detectCount(), 5);
  EXPECT_TRUE(owner->received.empty());
}

TEST_F(BarcodeScannerViewControllerTest, NoBackCameraFailsAtSetUpAndAgainAtStart) {
  // The camera has to be gone before the screen is loaded, since the set-up queued by loading
  // already looks for it.
  cameras->removeAllDevices();
  auto screen = makeScreen();
  t.loop->runUntilIdle();
  EXPECT_EQ(owner->errors, std::vector<std::int64_t>{-7});
  // A failed set-up is not remembered silently: starting reports the same code once more.
  screen->startScanning();
  t.loop->runUntilIdle();
  EXPECT_EQ(owner->errors, (std::vector<std::int64_t>{-7, -7}));
  EXPECT_EQ(owner->queues, (std::vector<std::string>{"", ""})) << "failures arrive on the main queue";
}

TEST_F(BarcodeScannerViewControllerTest, StartBeforeTheSetUpHasRunWaitsForIt) {
  auto screen = makeScreen();
  screen->startScanning();  // the set-up is still queued on the session queue
  t.loop->runUntilIdle();
  EXPECT_TRUE(owner->errors.empty());
  EXPECT_TRUE(screen->scannerView()->captureSession->isRunning());
  screen->viewDidDisappear(false);
  // Checked without running the loop, so the session has to stop during viewDidDisappear itself.
  EXPECT_FALSE(screen->scannerView()->captureSession->isRunning());
}

TEST_F(BarcodeScannerViewControllerTest, ScannerViewFillsItsContainer) {
  auto screen = makeScreen();
  // The loop has not run yet, so the view must be in its container as soon as loading returns,
  // without waiting for the camera set-up.
  const auto& view = screen->scannerView();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->superview(), screen->scannerViewContainer);
  EXPECT_FALSE(view->translatesAutoresizingMaskIntoConstraints);
  EXPECT_EQ(screen->animationGif(), Gif::front());
  EXPECT_DOUBLE_EQ(view->cutoutView->documentFrameRatio, 3.25);
  EXPECT_DOUBLE_EQ(view->cutoutView->heightFillRatio, 0.8);
  EXPECT_DOUBLE_EQ(view->cutoutView->widthFillRatio, 0.4);
}

TEST_F(BarcodeScannerViewControllerTest, BackgroundStopsTheSessionAndForegroundRestartsItOnlyIfItRan) {
  auto screen = makeScreen();
  const auto& view = screen->scannerView();
  t.loop->runUntilIdle();
  // Nothing has started scanning yet, so this pair of notifications must leave the device
  // untouched, with a start count of 0.
  cameras->post(platform::CameraNotification::applicationDidEnterBackground);
  cameras->post(platform::CameraNotification::applicationWillEnterForeground);
  t.loop->runUntilIdle();
  EXPECT_FALSE(view->captureSession->isRunning()) << "it was not running";
  EXPECT_EQ(device->startCount(), 0);

  screen->startScanning();
  t.loop->runUntilIdle();
  ASSERT_TRUE(view->isScanning());
  cameras->post(platform::CameraNotification::applicationDidEnterBackground);
  // The pause and the stop are checked with no loop turn in between, so they take effect while the
  // notification is being posted. The restart is checked after the loop has run.
  EXPECT_TRUE(view->isScanningPaused());
  EXPECT_FALSE(view->captureSession->isRunning());
  cameras->post(platform::CameraNotification::applicationWillEnterForeground);
  t.loop->runUntilIdle();
  EXPECT_FALSE(view->isScanningPaused());
  EXPECT_TRUE(view->captureSession->isRunning());
  // One start from startScanning and one from the return to the foreground.
  EXPECT_EQ(device->startCount(), 2);
}

TEST(BarcodeScannerTest, StartAndStopDoNothing) {
  auto scanner = BarcodeScannerAccess::makeScanner();
  bool ran = false;
  scanner->startScan([&] { ran = true; });
  // Both closures share one flag, so a call from either of them would show.
  scanner->stopScan([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_FALSE(scanner->configuration());
}

}  // namespace
}  // namespace ardenlume
