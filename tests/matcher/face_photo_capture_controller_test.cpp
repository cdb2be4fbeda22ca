/*
 * Follows a photo on its way to a face crop, first as plain rectangle arithmetic, then through the
 * cropper with a scripted detector, and last through the capture screen inside a whole matching
 * flow. The screen tests run on a virtual loop: start() presents the flow, handshake() answers the
 * server, a tap takes the photo, and running the loop lets the outcome reach a delegate. Outcomes
 * are read either from a spy on the screen itself or from the codes that the flow passes to its
 * own delegate.
 */
#include <gtest/gtest.h>

#include "ardenlume/platform/view_controller.hpp"
#include "capture/camera_corner_view.hpp"
#include "matcher/face_cropper.hpp"
#include "matcher_rig.hpp"

namespace ardenlume {
namespace {

using testing::MatcherRig;

// The box is given in fractions with its origin at the bottom left, while the crop is in pixels
// from the top left. For "inside", x is 300 and the flipped y is (1 - 0.4 - 0.25) * 800 = 280.
// Each margin is a fifth of that position: 60 gives x 240 and width 200 + 120 = 320, and 56 gives
// y 224 and height 200 + 112 = 312.
TEST(FaceCropRectTest, MarginsGrowWithTheFacePositionAndAreClippedToTheBitmap) {
  struct Case {
    const char* name;
    Rect box;
    std::optional<Rect> crop;
  };
  const Size bitmap{1000, 800};
  // "Towards the right" starts at 800 - 160 = 640 and would be 520 wide, but the bitmap ends at
  // 1000, which leaves 360. "Outside" would start at 1500 - 300 = 1200, past the right edge, so
  // there is no rectangle at all.
  const std::vector<Case> cases{
      {"inside", {0.3, 0.4, 0.2, 0.25}, Rect{240, 224, 320, 312}},
      {"at the left edge: no left margin, no extra width", {0.0, 0.4, 0.2, 0.25}, Rect{0, 224, 200, 312}},
      {"towards the right: width clipped", {0.8, 0.4, 0.2, 0.25}, Rect{640, 224, 360, 312}},
      {"at the top: no top margin", {0.3, 0.75, 0.2, 0.25}, Rect{240, 0, 320, 200}},
      {"outside the bitmap", {1.5, 0.4, 0.1, 0.1}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(faceCropRect(c.box, bitmap), c.crop);
  }
}

TEST(FaceCropperTest, CropsEveryFoundFaceInOrderAndSaysWhenThereIsNone) {
  testing::ScriptedFaceDetector detector;
  const auto photo = testing::solidImage(1000, 800);
  std::vector<FaceCropResult> results;
  auto collect = [&](FaceCropResult r) { results.push_back(std::move(r)); };

  // The scripted faces are pixel rectangles. The first one equals the "inside" box of the
  // rectangle test, hence the same 320 by 312 crop.
  detector.faces = {Rect{300, 280, 200, 200}, Rect{700, 100, 100, 100}};
  FaceCropper(photo).crop(detector, collect);
  detector.faces.clear();
  FaceCropper(photo).crop(detector, collect);
  // A missing photo ends as failure, which keeps it apart from a readable photo without a face
  // (notFound).
  FaceCropper(nullptr).crop(detector, collect);

  ASSERT_EQ(results.size(), 3u);
  ASSERT_EQ(results[0].kind, FaceCropResult::Kind::success);
  ASSERT_EQ(results[0].faces.size(), 2u);
  EXPECT_EQ(results[0].faces[0]->width(), 320);
  EXPECT_EQ(results[0].faces[0]->height(), 312);
  EXPECT_EQ(results[0].faces[1]->width(), 380);  // x 700: from 560, 100 + 280 wide
  EXPECT_EQ(results[1].kind, FaceCropResult::Kind::notFound);
  EXPECT_EQ(results[2].kind, FaceCropResult::Kind::failure);
}

class FacePhotoCaptureTest : public ::testing::Test, public MatcherRig {
 protected:
  // Whatever the set-up reads, such as settings or camera faults, has to be changed before this
  // call. The detector's faces may still change afterwards.
  std::shared_ptr<FacePhotoCaptureController> ready() {
    start(reference());
    handshake();
    return screen<FacePhotoCaptureController>();
  }
};

TEST_F(FacePhotoCaptureTest, TheFirstFaceIsHandedOverAndTheCameraStops) {
  faces->faces = {Rect{300, 280, 200, 200}, Rect{50, 50, 100, 100}};
  auto photo = ready();
  ASSERT_TRUE(photo->cameraButton->isEnabled);
  EXPECT_EQ(photo->cameraButton->alpha, 1);
  EXPECT_TRUE(photo->cameraConfig->isSessionRunning());
  struct Spy : BioMetricCaptureControllerDelegate {
    void didCaptureFace(std::string m, platform::ImagePtr i) override { captures.emplace_back(std::move(m), std::move(i)); }
    void didFailCapture(ArdenlumeError e) override { errors.push_back(e); }
    std::vector<std::pair<std::string, platform::ImagePtr>> captures;
    std::vector<ArdenlumeError> errors;
  };
  auto spy = std::make_shared<Spy>();
  // From here the capture goes to the spy instead of the flow, so the crop and the photo can be
  // inspected directly.
  photo->captureDelegate = spy;
  photo->cameraButton->tap();
  t.loop->runUntilIdle();
  ASSERT_EQ(spy->captures.size(), 1u);
  // The crop arrives as Base64 text of a JPEG and is decoded to be measured. The second face would
  // give 100 + 2 * 10 = 120 each way, so 320 by 312 proves that the first was taken.
  const auto crop = platform::base64Decode(spy->captures[0].first);
  ASSERT_TRUE(crop);
  const auto face = platform::Image::fromJpeg(*crop);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->width(), 320) << "the first face's crop";
  EXPECT_EQ(face->height(), 312);
  ASSERT_TRUE(spy->captures[0].second);
  EXPECT_EQ(spy->captures[0].second->width(), 1000) << "and the whole photo";
  EXPECT_FALSE(photo->cameraConfig->isSessionRunning());
  EXPECT_TRUE(photo->cameraButton->isHidden());
  EXPECT_TRUE(photo->cornerRectView->isHidden());
}

TEST_F(FacePhotoCaptureTest, NoFaceIsReportedOnceAndTheCameraKeepsRunningForAnotherTry) {
  auto photo = ready();
  faces->faces.clear();
  capturePhoto();
  ASSERT_EQ(delegate->calls.size(), 1u);
  EXPECT_EQ(delegate->calls[0].code, -4);
  EXPECT_EQ(delegate->calls[0].message, "Face not available on the captured image");
  EXPECT_TRUE(photo->cameraConfig->isSessionRunning());
  EXPECT_FALSE(photo->cameraButton->isHidden());
  // The detector is asked again for each photo, so the new face counts without restarting the
  // screen.
  faces->faces = {Rect{300, 280, 200, 200}};
  capturePhoto();
  EXPECT_EQ(matchRequestCount(), 1u) << "the second try goes through";
}

TEST_F(FacePhotoCaptureTest, CameraProblemsAreCameraAccessFailures) {
  struct Case {
    const char* name;
    std::function<void(MatcherRig&)> arrange;
  };
  const std::vector<Case> cases{
      {"no front camera", [](MatcherRig& r) { r.cameras->removeAllDevices(); }},
      {"camera cannot be opened", [](MatcherRig& r) { r.front->failOpen(); }},
      {"photo fails", [](MatcherRig& r) { r.front->failStill(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The fault has to be in place before start() sets up the camera, so each case needs a rig of
    // its own.
    MatcherRig rig;
    c.arrange(rig);
    rig.start(rig.reference());
    rig.handshake();
    auto photo = rig.screen<FacePhotoCaptureController>();
    EXPECT_TRUE(photo->cameraButton->isEnabled) << "enabled whatever the set-up gave";
    photo->cameraButton->tap();
    rig.t.loop->runUntilIdle();
    ASSERT_FALSE(rig.delegate->calls.empty());
    // The number of reports is left open, as set-up and tap may both report, but each one must
    // carry the same code and text.
    for (const auto& call : rig.delegate->calls) {
      EXPECT_EQ(call.code, -7);
      EXPECT_EQ(call.message, "Camera access denied");
    }
    EXPECT_EQ(rig.matchRequestCount(), 0u);
  }
}

TEST_F(FacePhotoCaptureTest, GuidelinesComeFirstWhenAskedForAndTheLogoMovesTheButton) {
  // Both settings are read while the flow is presented, so they are set before start(). The rig's
  // destructor puts the earlier values back.
  ArdenlumeConfiguration().showGuidelines = true;
  ArdenlumeConfiguration().showLogo = true;
  start(reference());
  auto photo = screen<FacePhotoCaptureController>();
  auto alert = std::dynamic_pointer_cast<platform::AlertController>(controller()->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, "Guidelines");
  EXPECT_EQ(alert->message, kGuidelinesText);
  EXPECT_EQ(photo->captureButtonBottomConstraint->constant, 64);
  EXPECT_EQ(front->startCount(), 0) << "no camera before OK";
  EXPECT_FALSE(photo->cameraButton->isEnabled);
  EXPECT_EQ(photo->cameraButton->alpha, 0.5);
  ASSERT_TRUE(alert->pressAction("OK"));
  t.loop->runUntilIdle();
  EXPECT_EQ(front->startCount(), 1);
  EXPECT_TRUE(photo->cameraButton->isEnabled);
}

// Half of 65 is 32.5, which makes the square a circle. A change of size must change the radius
// with it.
TEST(CaptureButtonTest, IsA65PointCircleWithItsBorder) {
  auto button = CaptureButton::make();
  EXPECT_EQ(button->layer()->cornerRadius, 32.5);
  EXPECT_EQ(button->layer()->borderWidth, 4);
  EXPECT_EQ(button->layer()->borderColor, (platform::Color{138 / 255.0, 21 / 255.0, 56 / 255.0, 1}));
  EXPECT_EQ(button->backgroundColor, platform::Color::white());
  EXPECT_EQ(button->title(platform::ControlState::normal), "");
  std::vector<double> sizes;
  for (const auto& c : button->constraints()) sizes.push_back(c->constant);
  EXPECT_EQ(sizes, (std::vector<double>{65, 65}));
}

}  // namespace
}  // namespace ardenlume
