/*
 * Tests the gallery picker with a fake photo library in place of the system's picker. The fixture
 * pushes the picker on a navigation controller presented by a host, and startScanning opens a
 * request that a test answers with an image, a file or a cancel. The answer is handed on while the
 * loop runs: a picture goes through the scripted detector to the picker delegate, a bad one
 * becomes an error, and a cancel goes to the dismiss delegate. One recorder plays both delegates,
 * so a test can also check what was not called.
 */
#include <gtest/gtest.h>

#include "ardenlume/platform/ui.hpp"
#include "capture/document_gallery_picker.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "extensions/instantiate.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/log_capture.hpp"
#include "support/scripted_recognition.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

struct Recorder : DocumentPickerDelegate, DismissDelegate {
  void didPickImage(DocumentPickableController&, platform::ImagePtr image, std::optional<Quadrilateral> quad) override {
    picked.emplace_back(std::move(image), quad);
  }
  void didFailWithError(DocumentPickableController&, ArdenlumeError error) override { errors.push_back(error); }
  void dismiss() override { ++dismissed; }
  std::vector<std::pair<platform::ImagePtr, std::optional<Quadrilateral>>> picked;
  std::vector<ArdenlumeError> errors;
  int dismissed = 0;
};

class DocumentGalleryPickerTest : public ::testing::Test {
 protected:
  // The detector is set before the picker is created from the environment, and the delegates
  // before it is shown. The loop then runs so that the presentation is finished when a test
  // starts.
  void SetUp() override {
    t.env->rectangleDetector = detector;
    picker = instantiate<DocumentGalleryPicker>(documentPickerStoryboard(t.env));
    picker->pickerDelegate = recorder;
    picker->dismissDelegate = recorder;
    nav->pushViewController(picker, false);
    host->present(nav, false);
    t.loop->runUntilIdle();
  }
  // Starts scanning and lets the system picker come up.
  void openPicker() {
    picker->startScanning();
    t.loop->runUntilIdle();
    ASSERT_TRUE(t.photoLibrary->isAsking());
  }
  testing::TestEnvironment t;
  std::shared_ptr<testing::ScriptedRectangleDetector> detector = std::make_shared<testing::ScriptedRectangleDetector>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<platform::ViewController> host = std::make_shared<platform::ViewController>(t.env);
  std::shared_ptr<platform::NavigationController> nav = std::make_shared<platform::NavigationController>(t.env);
  std::shared_ptr<DocumentGalleryPicker> picker;
  // The buffer has to match the size: 200 x 100 pixels x 3 channels = 60000 bytes.
  platform::ImagePtr photo = std::make_shared<const platform::Image>(200, 100, 3, std::vector<std::uint8_t>(60000, 128));
};

TEST_F(DocumentGalleryPickerTest, ChosenPictureIsShownAndDeliveredWithItsOutlineOnceThePickerHasClosed) {
  detector->answer = std::vector<platform::RectangleObservation>{
      {{0.1, 0.9}, {0.9, 0.9}, {0.9, 0.1}, {0.1, 0.1}, 0.95F}};
  openPicker();
  // Fetched before the pick, because nothing is presented any more once the picture has been
  // delivered.
  auto system = std::dynamic_pointer_cast<platform::ImagePickerController>(nav->presentedViewController());
  ASSERT_TRUE(system);
  EXPECT_EQ(system->sourceType, platform::ImagePickerSourceType::photoLibrary);
  EXPECT_EQ(system->modalPresentationStyle, platform::ModalPresentationStyle::fullScreen);
  ASSERT_TRUE(t.photoLibrary->pick(photo));
  // Answering the request delivers nothing by itself; the picker must close first, and that takes
  // a turn of the loop.
  EXPECT_TRUE(recorder->picked.empty());
  t.loop->runUntilIdle();
  ASSERT_EQ(recorder->picked.size(), 1u);
  // Compares pointers: the very image that was picked arrives, not a copy.
  EXPECT_EQ(recorder->picked[0].first, photo);
  ASSERT_TRUE(recorder->picked[0].second.has_value());
  const auto& q = *recorder->picked[0].second;
  // Normalised corners become pixels with the origin at the top left: x = 0.1 * 200 = 20 and y =
  // (1 - 0.9) * 100 = 10.
  EXPECT_NEAR(q.topLeft.x, 20, 1e-6);
  EXPECT_NEAR(q.topLeft.y, 10, 1e-6);
  EXPECT_NEAR(q.bottomRight.x, 180, 1e-6);
  EXPECT_NEAR(q.bottomRight.y, 90, 1e-6);
  EXPECT_EQ(picker->selectedImageView.lock()->image, photo);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  EXPECT_TRUE(recorder->errors.empty());
}

TEST_F(DocumentGalleryPickerTest, PickedImageFileIsDecodedAndDelivered) {
  openPicker();
  ASSERT_TRUE(t.photoLibrary->pickImageFile((testing::resourceDirectory() / "approveDoc.png").string()));
  t.loop->runUntilIdle();
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_EQ(recorder->picked[0].first->width(), 64);
  EXPECT_FALSE(t.photoLibrary->pickImageFile("/nonexistent.png")) << "no request open any more";
}

TEST_F(DocumentGalleryPickerTest, PictureWithoutADocumentComesWithoutAnOutline) {
  // An empty list means that detection ran and found nothing. The picture must still be delivered,
  // without a quad.
  detector->answer = std::vector<platform::RectangleObservation>{};
  openPicker();
  t.photoLibrary->pick(photo);
  t.loop->runUntilIdle();
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_FALSE(recorder->picked[0].second.has_value());
}

TEST_F(DocumentGalleryPickerTest, AnswerWithoutPixelsReportsErrorReadingDocument) {
  // A null pointer and an image without pixels must end in the same error.
  for (auto image : {platform::ImagePtr{}, std::make_shared<const platform::Image>()}) {
    // Cleared so that the count below covers this pass alone. The second pass also shows that the
    // picker can be opened again after an error.
    recorder->errors.clear();
    openPicker();
    t.photoLibrary->pick(image);
    t.loop->runUntilIdle();
    ASSERT_EQ(recorder->errors.size(), 1u);
    EXPECT_EQ(recorder->errors[0].errorCode(), ArdenlumeError::errorReadingDocument().errorCode());
    EXPECT_TRUE(recorder->picked.empty());
  }
}

TEST_F(DocumentGalleryPickerTest, CancellingThePickerCancelsTheFlowAndPicksNothing) {
  openPicker();
  t.photoLibrary->cancel();
  t.loop->runUntilIdle();
  // A cancel is the user's choice, so it reaches the dismiss delegate and is not reported as an
  // error.
  EXPECT_EQ(recorder->dismissed, 1);
  EXPECT_TRUE(recorder->picked.empty());
  EXPECT_TRUE(recorder->errors.empty());
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(DocumentGalleryPickerTest, StopScanningOnlyLogsAndLeavesThePickerUp) {
  // Has to exist before stopScanning, or the message would be missed.
  testing::LogCapture logs(LogLevel::info);
  openPicker();
  picker->stopScanning();
  EXPECT_EQ(logs.count("Stopped Scannig"), 1);
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::ImagePickerController>(nav->presentedViewController()));
}

TEST_F(DocumentGalleryPickerTest, ReleasedDelegateHearsNothing) {
  openPicker();
  // Drops the recorder while a request is open, so the answer arrives with no delegate left to
  // take it.
  recorder.reset();
  t.photoLibrary->pick(photo);
  t.loop->runUntilIdle();  // nothing to call, nothing fails
  SUCCEED();
}

TEST_F(DocumentGalleryPickerTest, HintStartsAtFrontAndFollowsTheFlowsChoice) {
  EXPECT_EQ(picker->animationGif(), Gif::front());
  const auto hint = picker->gifImageView.lock();
  ASSERT_NE(hint->animatedImage, nullptr);
  picker->setAnimationGif(Gif::flip());
  t.loop->runUntilIdle();
  EXPECT_EQ(picker->animationGif(), Gif::flip());
  // Shows that an animation is there, not which one; the getter above covers the choice.
  ASSERT_NE(hint->animatedImage, nullptr);
  picker->setAnimationGif(std::nullopt);
  // The view is updated when the loop runs, so the check must wait for it.
  t.loop->runUntilIdle();
  EXPECT_EQ(hint->animatedImage, nullptr);
}

TEST_F(DocumentGalleryPickerTest, RescanPresentsANewPickerAndClearsTheShownPicture) {
  openPicker();
  t.photoLibrary->pick(photo);
  t.loop->runUntilIdle();
  openPicker();
  // The first picture must be gone as soon as the new request is up, before anything is picked.
  EXPECT_EQ(picker->selectedImageView.lock()->image, nullptr);
}

}  // namespace
}  // namespace ardenlume
