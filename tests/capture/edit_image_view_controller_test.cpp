/*
 * Checks the crop editor on a headless user interface. The fixture presents an editor over a
 * Presenter, which is also its delegate, and drains the loop so the picture and its outline
 * overlay get their sizes. Outlines live in two coordinate systems: editor->quad is in picture
 * pixels, viewQuad() in points of the overlay. A crop travels from cropImage() through the
 * dismissal to didCropImage(), so tests drain the loop again before they look at the recorded
 * crops.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ardenlume/platform/ui.hpp"
#include "capture/edit_image_view_controller.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/opencv_image.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

// The screen that presents the editor and receives its crop.
class Presenter : public platform::ViewController, public EditImageViewDelegate {
 public:
  using platform::ViewController::ViewController;
  void didCropImage(platform::ImagePtr image) override {
    // Sampled inside the callback, because looking after the loop has drained could not tell
    // whether the dismissal came before the delivery.
    editorWasGone = presentedViewController() == nullptr;
    crops.push_back(std::move(image));
  }
  std::vector<platform::ImagePtr> crops;
  bool editorWasGone = false;
};

// 1000 x 600 upright: a red card at (200,100)-(800,500) on blue, stored as
// a photo turned to the right (its pixels lie a quarter turn away).
platform::ImagePtr rotatedPhoto() {
  // OpenCV orders channels blue, green, red, so (255, 0, 0) is blue and (0, 0, 255) is red.
  cv::Mat upright(600, 1000, CV_8UC3, cv::Scalar(255, 0, 0));
  // cv::rectangle includes both corners, so ending at (799, 499) makes the card exactly 600 x 400
  // pixels.
  cv::rectangle(upright, {200, 100}, {799, 499}, cv::Scalar(0, 0, 255), cv::FILLED);
  cv::circle(upright, {260, 160}, 30, cv::Scalar(0, 255, 0), cv::FILLED);  // marks the card's top left
  cv::Mat stored;
  // The stored picture is 600 wide and 1000 high; the orientation tag tells a reader to turn it
  // clockwise again.
  cv::rotate(upright, stored, cv::ROTATE_90_COUNTERCLOCKWISE);
  return platform::imageFromMat(stored, platform::ImageOrientation::right);
}

platform::ImagePtr plain(int w, int h) {
  return std::make_shared<const platform::Image>(w, h, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3), 70));
}

cv::Vec3b pixel(const platform::ImagePtr& image, int x, int y) {
  return platform::matView(*image).at<cv::Vec3b>(y, x);
}

class EditImageTest : public ::testing::Test {
 protected:
  std::shared_ptr<EditImageViewController> open(platform::ImagePtr image, std::optional<Quadrilateral> quad) {
    auto editor = std::make_shared<EditImageViewController>(t.env, std::move(image), quad, true, platform::Color::white());
    editor->delegate = presenter;
    presenter->present(editor, false);
    t.loop->runUntilIdle();  // shown and laid out
    return editor;
  }
  testing::TestEnvironment t;
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>(t.env);
};

TEST_F(EditImageTest, DefaultOutlineIsInset75PointsFromEachEdge) {
  EditImageViewController editor(t.env, plain(1000, 600), std::nullopt, true, std::nullopt);
  EXPECT_EQ(editor.quad, (Quadrilateral{{75, 75}, {925, 75}, {925, 525}, {75, 525}}));
}

TEST_F(EditImageTest, RotatedPhotoIsShownUprightAndCroppedInUprightCoordinates) {
  const Quadrilateral card{{200, 100}, {800, 100}, {800, 500}, {200, 500}};
  auto editor = open(rotatedPhoto(), card);
  ASSERT_EQ(editor->image->orientation(), platform::ImageOrientation::up);
  EXPECT_EQ(editor->image->width(), 1000);
  EXPECT_EQ(editor->image->height(), 600);
  EXPECT_EQ(editor->imageView()->image, editor->image);
  // The overlay covers the picture's aspect-fit rectangle on the 390-point screen.
  EXPECT_NEAR(editor->quadView()->frame().width, 390, 1e-9);
  // The scale is 390 / 1000 = 0.39, so the height is 600 * 0.39 = 234 and the card's right edge
  // lands at 800 * 0.39 = 312.
  EXPECT_NEAR(editor->quadView()->frame().height, 234, 1e-9);
  EXPECT_NEAR(editor->quadViewWidthConstraint->constant, 390, 1e-9);
  EXPECT_NEAR(editor->quadView()->viewQuad()->topRight.x, 312, 1e-9);

  editor->cropImage();
  ASSERT_TRUE(presenter->crops.empty()) << "delivered only after the dismissal";
  t.loop->runUntilIdle();
  ASSERT_EQ(presenter->crops.size(), 1u);
  EXPECT_TRUE(presenter->editorWasGone);
  const auto& crop = presenter->crops[0];
  EXPECT_NEAR(crop->width(), 600, 2);
  EXPECT_NEAR(crop->height(), 400, 2);
  EXPECT_EQ(pixel(crop, 300, 300), cv::Vec3b(0, 0, 255)) << "inside the card";
  // The mark's centre (260, 160) less the card's corner (200, 100) gives (60, 60).
  EXPECT_EQ(pixel(crop, 60, 60), cv::Vec3b(0, 255, 0)) << "the card's top-left mark stays top left";
  // The outline survives the way to the overlay and back: 312 / 0.39 returns to 800.
  EXPECT_NEAR(editor->quad.bottomRight.x, 800, 1e-6);
}

TEST_F(EditImageTest, CornersDraggedCrosswiseCropTheSameArea) {
  // Top and bottom are swapped here. Were the corners not put in order first, the crop would come
  // out upside down and the green mark would leave (60, 60).
  auto editor = open(rotatedPhoto(), Quadrilateral{{200, 500}, {800, 500}, {800, 100}, {200, 100}});
  editor->cropImage();
  t.loop->runUntilIdle();
  ASSERT_EQ(presenter->crops.size(), 1u);
  EXPECT_EQ(pixel(presenter->crops[0], 60, 60), cv::Vec3b(0, 255, 0));
}

TEST_F(EditImageTest, DraggingMovesTheNearestCornerAndTheLoupeFollows) {
  auto editor = open(plain(1000, 600), std::nullopt);
  const Rect overlay = editor->quadView()->frame();
  const Point topLeft = editor->quadView()->viewQuad()->topLeft;
  // Presses are measured in the space that holds the overlay, corners inside the overlay, so its
  // origin is added. The press misses the corner by 3 points and still picks it up.
  editor->handlePress(PressPhase::began, {overlay.x + topLeft.x + 3, overlay.y + topLeft.y + 3});
  editor->handlePress(PressPhase::changed, {overlay.x + 10, overlay.y + 12});
  EXPECT_EQ(editor->quadView()->viewQuad()->topLeft, (Point{10, 12}));
  EXPECT_EQ(editor->loupeController->loupeCenter(), (Point{10, 12}));
  editor->handlePress(PressPhase::ended, {});
  EXPECT_FALSE(editor->loupeController->loupeCenter().has_value());
}

TEST_F(EditImageTest, NothingIsDeliveredWithoutAnAreaToCut) {
  // Too small for the default outline: its corners cross into nothing.
  auto small = open(plain(150, 150), std::nullopt);
  // Both insets meet in the middle, 150 - 75 = 75, so all four corners fall on (75, 75).
  small->cropImage();
  t.loop->runUntilIdle();
  EXPECT_TRUE(presenter->crops.empty());
  presenter->dismiss(false);
  t.loop->runUntilIdle();

  // All four corners dragged onto one line.
  auto flat = open(plain(1000, 600), std::nullopt);
  for (auto c : {QuadCorner::topLeft, QuadCorner::topRight, QuadCorner::bottomRight, QuadCorner::bottomLeft}) {
    flat->quadView()->moveCorner(c, {static_cast<double>(static_cast<int>(c)) * 40, 50});
  }
  flat->cropImage();
  t.loop->runUntilIdle();
  EXPECT_TRUE(presenter->crops.empty());
  presenter->dismiss(false);
  t.loop->runUntilIdle();

  // An overlay never laid out.
  EditImageViewController unlaid(t.env, plain(1000, 600), std::nullopt, true, std::nullopt);
  unlaid.quadView()->drawQuadrilateral(unlaid.quad, false);
  unlaid.cropImage();
  t.loop->runUntilIdle();
  EXPECT_TRUE(presenter->crops.empty());
}

TEST_F(EditImageTest, CropWithoutADelegateUpdatesTheOutlineOnly) {
  auto editor = open(plain(1000, 600), std::nullopt);
  editor->delegate.reset();
  editor->quadView()->moveCorner(QuadCorner::topLeft, {0, 0});
  editor->cropImage();
  t.loop->runUntilIdle();
  // The overlay's origin is the picture's origin at any scale, so an exact comparison holds.
  EXPECT_EQ(editor->quad.topLeft, (Point{0, 0}));
  EXPECT_TRUE(presenter->crops.empty());
  EXPECT_EQ(presenter->presentedViewController(), editor) << "nothing dismissed";
}

}  // namespace
}  // namespace ardenlume
