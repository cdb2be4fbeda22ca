/*
 * Replays a rendered passport page through the camera and the recognisers and checks the size of
 * the page crop handed to the delegate. The page is written to a temporary PNG that serves as the
 * camera's source; the scanner screen is then laid out, started and run on a real main loop until
 * Picked receives a page or a failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "ardenlume/platform/main_run_loop.hpp"
#include "capture/passport_scanner_view_controller.hpp"
#include "devkit/synthetic_document.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/opencv_camera.hpp"

namespace ardenlume {
namespace {

struct Picked : DocumentPickerDelegate {
  void didPickImage(DocumentPickableController&, platform::ImagePtr image, std::optional<Quadrilateral>) override {
    page = std::move(image);
  }
  void didFailWithError(DocumentPickableController&, ArdenlumeError) override { ++failures; }
  platform::ImagePtr page;
  int failures = 0;
};

// A passport page held in the cut-out before a replayed camera, read by the
// real face and text recognisers: the page crop is handed over.
TEST(MrzCameraEndToEndTest, GeneratedPassportPageIsDelivered) {
  auto defaults = platform::makeDefaultEnvironment();
  if (!defaults->textRecognizer || !defaults->faceDetector) GTEST_SKIP() << "no recognisers on this machine";
  const auto page = devkit::renderPassportPage(devkit::DocumentHolder{}, 6.0);
  devkit::FramePlacement placement;
  placement.frameWidth = 1080;
  placement.frameHeight = 1920;
  // Narrower than the 800 pixels of the cut-out, which leaves 40 pixels of room across.
  placement.documentWidth = 760;
  const auto frame = devkit::placeInFrame(page, placement);
  const auto dir = std::filesystem::temp_directory_path() / ("ardenlume-page-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(devkit::writeImage(frame.image, dir / "page.png"));

  auto loop = std::make_shared<platform::MainRunLoop>();
  // Works on a copy, which keeps the default recognisers while the dispatcher, camera and user
  // interface are replaced.
  auto env = std::make_shared<platform::Environment>(*defaults);
  env->dispatcher = loop;
  env->camera = std::make_shared<platform::OpenCvCameraSystem>(
      loop, std::vector{platform::OpenCvCameraSource::parse((dir / "page.png").string() + "?fps=15&sensor=portrait")});
  auto ui = std::make_shared<platform::HeadlessUserInterface>(loop);
  env->ui = ui;
  auto picked = std::make_shared<Picked>();
  auto screen = std::make_shared<PassportScannerViewController>(env);
  screen->delegate = picked;
  screen->loadViewIfNeeded();
  screen->view()->setFrame({0, 0, 390, 844});
  ui->setRootViewController(screen);
  loop->runUntil([&] { return screen->mrzScannerView() != nullptr; }, std::chrono::minutes(2));
  // The wait above ends once the scanner view exists; laying out after it gives that view its
  // place before scanning starts.
  screen->layoutView();
  screen->startScanning();
  // A failure ends the wait too, rather than running into the five-minute limit.
  loop->runUntil([&] { return picked->page || picked->failures > 0; }, std::chrono::minutes(5));
  screen->stopScanning();
  std::filesystem::remove_all(dir);

  ASSERT_TRUE(picked->page);
  // The cut-out (800 x 563 of the frame) grown by 5 % of its height.
  EXPECT_NEAR(picked->page->width(), 800 + 56, 6);
  // Five percent of 563 is about 28, added on both sides: 800 + 56 across and 563 + 56 = 619 down.
  EXPECT_NEAR(picked->page->height(), 563 * 1.1, 6);
}

}  // namespace
}  // namespace ardenlume
