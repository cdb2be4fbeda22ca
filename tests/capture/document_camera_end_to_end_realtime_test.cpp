/*
 * Takes a drawn ID card through capture to a straightened cutout, with no scripted camera or
 * detector. The card is placed turned in a larger frame, saved as a PNG and replayed at 60 fps,
 * and the session manager reports to a delegate that keeps the photo and its quad. The test drives
 * the run loop until a photo or a failure arrives, then checks the quad against the outline known
 * from the placement and the cutout against the card's size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <unistd.h>

#include "ardenlume/platform/main_run_loop.hpp"
#include "capture/capture_session.hpp"
#include "capture/capture_session_manager.hpp"
#include "devkit/synthetic_document.hpp"
#include "extensions/image_helpers.hpp"
#include "platform/contour_rectangle_detector.hpp"
#include "platform/opencv_camera.hpp"

namespace ardenlume {
namespace {

struct Taken : RectangleDetectionDelegateProtocol {
  void captureSessionManager(CaptureSessionManager&, CaptureFailureKind) override { ++failures; }
  // Stops at the first capture, so the test's own stopSession is then a second stop on the same
  // manager.
  void didStartCapturingPicture(CaptureSessionManager& manager) override { manager.stopSession(); }
  void didCapturePicture(CaptureSessionManager&, platform::ImagePtr p, std::optional<Quadrilateral> q) override {
    picture = std::move(p);
    quad = q;
  }
  void didDetectQuad(CaptureSessionManager&, std::optional<Quadrilateral>, Size) override {}
  int failures = 0;
  platform::ImagePtr picture;
  std::optional<Quadrilateral> quad;
};

// A card held before a replayed camera: found, steadied, photographed and cut
// back out of the photo.
TEST(DocumentCameraEndToEndTest, GeneratedCardIsAutoCapturedAndCutBackOut) {
  const auto card = devkit::renderIdCardFront(devkit::DocumentHolder{}, 10);
  devkit::FramePlacement placement;
  placement.rotationDegrees = -90;  // a landscape card seen by a phone held upright
  const auto frame = devkit::placeInFrame(card, placement);
  const auto dir = std::filesystem::temp_directory_path() / ("ardenlume-card-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(devkit::writeImage(frame.image, dir / "card.png"));

  auto loop = std::make_shared<platform::MainRunLoop>();
  auto env = std::make_shared<platform::Environment>();
  env->dispatcher = loop;
  env->camera = std::make_shared<platform::OpenCvCameraSystem>(
      loop, std::vector{platform::OpenCvCameraSource::parse((dir / "card.png").string() + "?fps=60")});
  env->rectangleDetector = std::make_shared<platform::ContourRectangleDetector>();
  CaptureSession::current().isAutoScanEnabled = true;
  CaptureSession::current().isEditing = false;
  auto taken = std::make_shared<Taken>();
  auto manager = CaptureSessionManager::make(env, std::make_shared<platform::PreviewLayer>(), taken);
  ASSERT_TRUE(manager);
  manager->startSession();
  loop->runUntil([&] { return taken->picture || taken->failures > 0; }, std::chrono::minutes(5));
  manager->stopSession();
  // The predicate stays false, so the loop runs the full 100 ms and gives work queued by the stop
  // time to finish before the directory goes.
  loop->runUntil([] { return false; }, std::chrono::milliseconds(100));
  // The session object is shared, so the flag is put back before the assertions below, where a
  // failing ASSERT would leave the test at once.
  CaptureSession::current().isAutoScanEnabled = false;
  std::filesystem::remove_all(dir);

  ASSERT_TRUE(taken->picture);
  ASSERT_TRUE(taken->quad);
  // The frame's corners, upright in the photo (turned a quarter clockwise).
  auto upright = [](Point p) { return Point{1080 - p.y, p.x}; };
  const std::array found{taken->quad->topLeft, taken->quad->topRight, taken->quad->bottomRight, taken->quad->bottomLeft};
  const std::array truth{frame.outline.topLeft, frame.outline.topRight, frame.outline.bottomRight, frame.outline.bottomLeft};
  // Corners are matched by nearest distance, not by name, since a quarter turn can change which
  // one is called top left.
  for (const Point& t : truth) {
    // A frame corner at (100, 200) is looked for at (880, 100).
    const Point u = upright(t);
    double best = 1e9;
    for (const Point& f : found) best = std::min(best, std::hypot(f.x - u.x, f.y - u.y));
    EXPECT_LT(best, 4.0) << "corner " << u.x << "," << u.y;
  }
  const auto cut = perspectiveCorrected(taken->picture, taken->quad);
  // Compares longer side with longer side, so it does not matter whether the cutout comes out
  // upright or lying.
  EXPECT_NEAR(std::max(cut->width(), cut->height()), card->width(), 4);
  EXPECT_NEAR(std::min(cut->width(), cut->height()), card->height(), 4);
}

}  // namespace
}  // namespace ardenlume
