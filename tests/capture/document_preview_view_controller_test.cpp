/*
 * Tests the preview of a scanned picture: its images, button looks, logo, scan animation and taps.
 * The show helper sets the picture, configuration and delegate, presents the screen and runs the
 * loop until it has appeared; tests then read the views or change the state and look again. Button
 * content follows the configuration, with kit images as a fallback, while the visibility of
 * proceed depends on the document type and on classification. Global settings are shared between
 * tests, so the fixture resets them on both sides.
 */
#include <gtest/gtest.h>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/ui.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "extensions/instantiate.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::ControlState;

// Keeps the taps as words in one list, so that a single comparison checks order, number and
// target.
struct Recorder : DocumentPreviewControllerDelegate {
  void previewDidAppear(PreviewControllerType&, platform::ImagePtr image) override { appeared.push_back(image); }
  void didTapProceed() override { taps.push_back("proceed"); }
  void didTapEdit() override { taps.push_back("edit"); }
  void didTapRescan() override { taps.push_back("rescan"); }
  std::vector<platform::ImagePtr> appeared;
  std::vector<std::string> taps;
};

platform::ImagePtr image(int w, int h) {
  return std::make_shared<const platform::Image>(w, h, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h * 3), 90));
}

class DocumentPreviewTest : public ::testing::Test {
 protected:
  // The temporary object writes to settings that outlive it. Resetting before and after keeps a
  // logo switched on in one test out of the others.
  void SetUp() override { ArdenlumeConfiguration().resetToDefaults(); }
  void TearDown() override { ArdenlumeConfiguration().resetToDefaults(); }
  // The properties are set before the push, so they are in place when the view loads and appears.
  // The default picture is upright, 1000 x 1500.
  std::shared_ptr<DocumentPreviewViewController> show(std::shared_ptr<const DocumentScannerConfiguration> c,
                                                      platform::ImagePtr scanned = image(1000, 1500)) {
    auto preview = instantiate<DocumentPreviewViewController>(documentPickerStoryboard(t.env));
    preview->scannedImage = scanned;
    preview->configuration = std::move(c);
    preview->delegate = recorder;
    nav->pushViewController(preview, false);
    host->present(nav, false);
    t.loop->runUntilIdle();
    return preview;
  }
  std::shared_ptr<IDCardScannerConfiguration> idCard() {
    return std::make_shared<IDCardScannerConfiguration>(URLRepresentable(std::string("https://s.example")), "c", "t");
  }
  std::shared_ptr<PassportScannerConfiguration> passport(ScannerSource source) {
    return std::make_shared<PassportScannerConfiguration>("https://s.example", "c", "t", source,
                                                          PassportScanningType::optical);
  }
  // Looks up an image of the kit by name, as the expected value for a button's pixels.
  platform::ImagePtr kit(const char* name) { return kitBundle(*t.env).image(name); }
  testing::TestEnvironment t;
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  std::shared_ptr<platform::ViewController> host = std::make_shared<platform::ViewController>(t.env);
  std::shared_ptr<platform::NavigationController> nav = std::make_shared<platform::NavigationController>(t.env);
};

TEST_F(DocumentPreviewTest, ShowingReportsItsImageAndLaysOutTheCornerFrameFromTheImageAspect) {
  auto scanned = image(1000, 1500);
  auto preview = show(passport(ScannerSource::camera), scanned);
  ASSERT_EQ(recorder->appeared.size(), 1u);
  EXPECT_EQ(recorder->appeared[0], scanned);
  EXPECT_EQ(preview->scannedImageView.lock()->image, scanned);
  // The height follows the picture's aspect: 374 * 1500 / 1000 = 561.
  EXPECT_EQ(preview->cornerViewFrame, (Rect{0, 0, 374, 561}));
  const auto& corners = preview->cornerView();
  // The corner frame is laid out but stays hidden until a scan animation is started.
  EXPECT_TRUE(corners->isHidden());
  EXPECT_EQ(corners->thickness(), 8);
  EXPECT_EQ(corners->radius(), 8);
  EXPECT_EQ(corners->length(), 30);
  EXPECT_EQ(corners->lineColor(), platform::Color::white());
  EXPECT_FALSE(preview->rescanButton.lock()->isHidden());
  EXPECT_FALSE(preview->isHiddenRescanButton);
}

TEST_F(DocumentPreviewTest, RescanImageFollowsTheSourceAndPassportNeverShowsProceed) {
  struct Case {
    std::optional<ScannerSource> source;
    const char* image;
  };
  // A missing source is treated like the gallery and gets the upload image.
  for (const Case c : {Case{ScannerSource::camera, "rescanDoc"}, Case{ScannerSource::gallery, "uploadDoc"},
                       Case{std::nullopt, "uploadDoc"}}) {
    SCOPED_TRACE(c.image);
    auto config = passport(ScannerSource::camera);
    // Set afterwards because the helper takes a plain source and cannot express a missing one.
    config->scannerSource = c.source;
    auto preview = show(config);
    auto rescan = preview->rescanButton.lock();
    ASSERT_NE(rescan->image(ControlState::normal), nullptr);
    // Compares pixels, since the button and the kit lookup need not hold the same image object.
    EXPECT_EQ(rescan->image(ControlState::normal)->pixels(), kit(c.image)->pixels());
    EXPECT_EQ(rescan->imageRenderingMode(ControlState::normal), platform::ImageRenderingMode::alwaysOriginal);
    EXPECT_TRUE(preview->proceedButton.lock()->isHidden());
    // This call brings the rescan button back; for a passport it must leave proceed hidden.
    preview->stopScanAnimation();
    EXPECT_TRUE(preview->proceedButton.lock()->isHidden()) << "even after a server answer";
    // The next pass needs an empty navigation controller, and the host must drop the old one
    // before it can present again.
    nav = std::make_shared<platform::NavigationController>(t.env);
    host->dismiss(false);
    t.loop->runUntilIdle();
  }
}

TEST_F(DocumentPreviewTest, ButtonContentPrecedenceAndSharedLooks) {
  auto retake = image(4, 4);
  auto config = idCard();
  // Rescan gets an image and a title, to show which one wins. Proceed gets a title alone, so its
  // title, colour and font must be applied.
  config->retakeButtonImage = retake;
  config->retakeButtonTitle = "Retake";
  config->doneButtonTitle = "Done";
  config->buttonTitleColor = platform::Color::white();
  config->buttonTitleFont = platform::Font{"Mono", 12};
  config->buttonBackgroundColor = platform::Color::black();
  config->buttonCornerRadius = 6;
  auto preview = show(config);
  auto rescan = preview->rescanButton.lock();
  EXPECT_EQ(rescan->image(ControlState::normal), retake);
  EXPECT_FALSE(rescan->title(ControlState::normal).has_value()) << "the image wins; no title, colour or font";
  EXPECT_FALSE(rescan->titleFont.has_value());
  auto proceed = preview->proceedButton.lock();
  EXPECT_EQ(proceed->title(ControlState::normal), "Done");
  EXPECT_EQ(proceed->titleColor(ControlState::normal), platform::Color::white());
  EXPECT_EQ(proceed->titleFont, (platform::Font{"Mono", 12}));
  // Background, corner radius, clipping and tint apply to both buttons, whether they show an image
  // or a title.
  for (const auto& b : {rescan, proceed}) {
    EXPECT_EQ(b->backgroundColor, platform::Color::black());
    EXPECT_EQ(b->layer()->cornerRadius, 6);
    EXPECT_TRUE(b->layer()->masksToBounds);
    EXPECT_TRUE(b->clipsToBounds);
    EXPECT_EQ(b->tintColor, config->buttonImageTintColor);
  }
  EXPECT_TRUE(proceed->isHidden()) << "proceed waits for the classification";
}

TEST_F(DocumentPreviewTest, IdCardProceedFallsBackToTheKitImageAndAMissingRadiusKeepsTheButtons) {
  auto config = idCard();
  config->buttonCornerRadius = std::nullopt;
  // Built without the storyboard and never presented; loading the view is enough to create and
  // style the buttons.
  auto preview = std::make_shared<DocumentPreviewViewController>(t.env);
  preview->configuration = config;
  preview->loadViewIfNeeded();
  auto proceed = preview->proceedButton.lock();
  EXPECT_EQ(proceed->layer()->cornerRadius, 0);
  // A value set by hand shows the difference between leaving the radius alone and writing 0: after
  // restyling it must still be 9.
  proceed->layer()->cornerRadius = 9;
  preview->styleProceedButton(*config);
  EXPECT_EQ(proceed->layer()->cornerRadius, 9);
  // The configuration has neither an image nor a title for this button, so the kit's own image is
  // used.
  EXPECT_EQ(proceed->image(ControlState::normal)->pixels(), kit("approveDoc")->pixels());
}

TEST_F(DocumentPreviewTest, WithoutConfigurationTheToolbarHidesAndTheLogoTakesTheBasePlace) {
  // Has to be set before the screen is shown; TearDown switches it off again.
  ArdenlumeConfiguration().showLogo = true;
  auto preview = show(nullptr);
  EXPECT_TRUE(preview->buttonContainerView.lock()->isHidden());
  // With the toolbar hidden, the logo sits directly in the screen's root view instead of the logo
  // container.
  EXPECT_EQ(preview->logoView()->superview(), preview->view());
}

TEST_F(DocumentPreviewTest, WithConfigurationTheLogoFillsItsContainer) {
  ArdenlumeConfiguration().showLogo = true;
  auto preview = show(idCard());
  auto container = preview->logoContainer.lock();
  EXPECT_EQ(preview->logoView()->superview(), container);
  // Four constraints tie the logo to its container, as many as it has edges.
  EXPECT_EQ(container->constraintsInvolving(*preview->logoView()).size(), 4u);
}

TEST_F(DocumentPreviewTest, ScanningThenAnswerThenClassifiedStates) {
  auto preview = show(idCard());
  const auto& corners = preview->cornerView();
  // What the flows do when the server step starts.
  corners->startAnimating(preview->cornerViewFrame);
  // The frame is shown and rescan hidden by hand, so that stopScanAnimation has both to undo.
  corners->setHidden(false);
  preview->rescanButton.lock()->setHidden(true);
  preview->stopScanAnimation();
  EXPECT_TRUE(corners->isHidden());
  // The bar must leave the layer tree and lose its animations; hiding the frame alone would leave
  // it running.
  EXPECT_EQ(corners->animatingBar->superlayer(), nullptr);
  EXPECT_TRUE(corners->animatingBar->animations().empty());
  EXPECT_FALSE(preview->rescanButton.lock()->isHidden());

  // The test relies on the style change below to bring this flag to the screen.
  preview->isClassificationDone = true;
  t.ui->setInterfaceStyle(platform::InterfaceStyle::dark);  // re-runs the looks: the hint stays "done"
  t.loop->runUntilIdle();
  // Loaded for the dark style as well, because the animation is looked up by style and would
  // otherwise be compared with the wrong one.
  auto done = GifLoader::animatedImage("done", kitBundle(*t.env), platform::InterfaceStyle::dark);
  EXPECT_EQ(preview->gifImageView.lock()->animatedImage->frames[0]->pixels(), done->frames[0]->pixels());
}

TEST_F(DocumentPreviewTest, StopScanAnimationWithoutABarOnlyHidesAndShowsRescan) {
  auto preview = show(idCard());
  // No animation was started, so there is no bar to remove; the call must cope with that and still
  // restore the button.
  preview->rescanButton.lock()->setHidden(true);
  preview->stopScanAnimation();
  EXPECT_TRUE(preview->cornerView()->isHidden());
  EXPECT_FALSE(preview->rescanButton.lock()->isHidden());
}

TEST_F(DocumentPreviewTest, ButtonsReachTheDelegateOncePerTapAndNotAfterItsRelease) {
  auto preview = show(idCard());
  preview->rescanButton.lock()->tap();
  // The event is sent straight to the control, which also works for proceed although it is still
  // hidden before classification.
  preview->editButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  preview->proceedButton.lock()->sendActions(platform::ControlEvent::touchUpInside);
  EXPECT_EQ(recorder->taps, (std::vector<std::string>{"rescan", "edit", "proceed"}));
  recorder.reset();
  // There is no delegate left, and the test passes if this tap simply does nothing.
  preview->rescanButton.lock()->tap();
}

}  // namespace
}  // namespace ardenlume
