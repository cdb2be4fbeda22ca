/*
 * Screens that can be closed by a bar button are loaded in a headless interface, and their button,
 * logo and navigation bar are inspected. The look comes from one shared configuration, so settings
 * are made before a screen loads and reset around each test. Loading applies the look and queues a
 * second application, which is why many tests run the loop before they check. Button presses go to
 * a delegate the screen does not keep alive, and the logo opens a website through the interface,
 * which records the address.
 */
#include <gtest/gtest.h>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/ui.hpp"
#include "capture/ardenlume_navigation_controller.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::ControlState;

class CountingDelegate : public DismissDelegate {
 public:
  void dismiss() override { ++calls; }
  int calls = 0;
};

// Counts how often the look is applied through configureView. The base version runs first, so the
// screen is set up as usual.
class Screen : public DismissableViewController {
 public:
  using DismissableViewController::DismissableViewController;
  void configureView() override {
    DismissableViewController::configureView();
    ++configured;
  }
  int configured = 0;
};

class DismissableViewControllerTest : public ::testing::Test {
 protected:
  // The configuration is shared by the whole process. It is reset before a test in case something
  // else changed it, and afterwards so nothing is passed on.
  void SetUp() override { ArdenlumeConfiguration().resetToDefaults(); }
  void TearDown() override { ArdenlumeConfiguration().resetToDefaults(); }
  std::shared_ptr<Screen> loadedScreen() {
    auto screen = std::make_shared<Screen>(t.env);
    screen->loadViewIfNeeded();
    // Running the loop carries out the second application of the look, so a test starts with
    // nothing left in the queue.
    t.loop->runUntilIdle();
    return screen;
  }
  testing::TestEnvironment t;
  // Two by two pixels with three channels make the 12 bytes.
  platform::ImagePtr customImage = std::make_shared<const platform::Image>(2, 2, 3, std::vector<std::uint8_t>(12, 9));
  platform::Color tint = platform::Color::fromHex("112233");
};

TEST_F(DismissableViewControllerTest, ButtonLookFollowsThePrecedenceOfTheSettings) {
  struct Case {
    const char* name;
    bool title, image;
  };
  // With both settings the title and the image are shown and the tint is not used. A title alone
  // takes the tint as its text colour, and an image alone takes it as the button's tint.
  for (const Case c : {Case{"title and image", true, true}, Case{"title", true, false}, Case{"image", false, true},
                       Case{"nothing", false, false}}) {
    SCOPED_TRACE(c.name);
    auto& settings = ArdenlumeConfiguration();
    // Each row starts from the defaults, so a title or image from the row before cannot leak in.
    // The settings must be in place before the screen is loaded.
    settings.resetToDefaults();
    settings.dismissButtonTintColor = tint;
    if (c.title) settings.dismissButtonTitle = "Close";
    if (c.image) settings.dismissButtonImage = customImage;
    auto screen = loadedScreen();
    const auto& button = screen->dismissButton();
    EXPECT_EQ(button->frame(), (Rect{0, 0, 32, 32}));
    ASSERT_TRUE(screen->navigationItem().leftBarButtonItem);
    EXPECT_EQ(screen->navigationItem().leftBarButtonItem->customView, button);
    if (c.title && c.image) {
      EXPECT_EQ(button->title(ControlState::normal), "Close");
      EXPECT_EQ(button->image(ControlState::normal), customImage);
      EXPECT_FALSE(button->tintColor.has_value()) << "no tint when the title came first";
    } else if (c.title) {
      EXPECT_EQ(button->title(ControlState::normal), "Close");
      EXPECT_EQ(button->titleColor(ControlState::normal), tint);
      EXPECT_EQ(button->image(ControlState::normal), nullptr);
    } else if (c.image) {
      EXPECT_EQ(button->image(ControlState::normal), customImage);
      EXPECT_EQ(button->tintColor, tint);
      EXPECT_FALSE(button->title(ControlState::normal).has_value());
    } else {
      EXPECT_FALSE(button->title(ControlState::normal).has_value());
      // This mode draws an image in its own colours, so the configured tint does not recolour the
      // default icon.
      EXPECT_EQ(button->imageRenderingMode(ControlState::normal), platform::ImageRenderingMode::alwaysOriginal);
      auto close = screen->bundle().image("close");
      ASSERT_NE(close, nullptr);
      ASSERT_NE(button->image(ControlState::normal), nullptr);
      // The button may hold a separate image object with another rendering mode, so the pixels are
      // compared and not the pointers.
      EXPECT_EQ(button->image(ControlState::normal)->pixels(), close->pixels());
    }
  }
}

TEST_F(DismissableViewControllerTest, EachPressDismissesOnceAndAReleasedDelegateHearsNothing) {
  auto screen = loadedScreen();
  auto delegate = std::make_shared<CountingDelegate>();
  screen->dismissDelegate = delegate;
  // If the action were added with every application of the look, one tap would now count twice.
  screen->configureView();  // looks applied again add no second action
  screen->dismissButton()->tap();
  EXPECT_EQ(delegate->calls, 1);
  screen->dismissButton()->tap();
  EXPECT_EQ(delegate->calls, 2);
  std::weak_ptr<CountingDelegate> watch = delegate;
  // The test held the only owning pointer, so the delegate goes away here if the screen has just a
  // weak one.
  delegate.reset();
  EXPECT_TRUE(watch.expired()) << "the screen does not keep its delegate";
  screen->dismissButton()->tap();  // nothing to call, nothing fails
}

TEST_F(DismissableViewControllerTest, LookIsAppliedAtLoadAgainOnTheNextLoopTurnAndOnAppearanceChange) {
  auto screen = std::make_shared<Screen>(t.env);
  screen->loadViewIfNeeded();
  EXPECT_EQ(screen->configured, 1);
  // Taking the item away makes the queued application visible: the item can only be back if the
  // look was applied again.
  screen->navigationItem().leftBarButtonItem.reset();
  t.loop->runUntilIdle();
  EXPECT_TRUE(screen->navigationItem().leftBarButtonItem) << "queued second application";
  t.ui->setRootViewController(screen);
  t.ui->setInterfaceStyle(platform::InterfaceStyle::dark);
  // The count was 1 after loading, so one more call to configureView has been made by the time the
  // style has changed.
  EXPECT_EQ(screen->configured, 2);
}

TEST_F(DismissableViewControllerTest, QueuedLookIsSkippedForAReleasedScreen) {
  auto screen = std::make_shared<Screen>(t.env);
  screen->loadViewIfNeeded();
  std::weak_ptr<Screen> watch = screen;
  // Released while the second application is still queued. That the screen is gone at once shows
  // the queued work does not own it.
  screen.reset();
  EXPECT_TRUE(watch.expired());
  t.loop->runUntilIdle();  // must not touch the released screen
}

TEST_F(DismissableViewControllerTest, PushedScreenShowsNoBackButton) {
  auto nav = std::make_shared<ArdenlumeNavigationController>(t.env);
  nav->pushViewController(std::make_shared<Screen>(t.env), false);
  auto host = std::make_shared<platform::ViewController>(t.env);
  host->present(nav, false);
  t.loop->runUntilIdle();
  // A second screen is needed, because a back button belongs to a screen that has another beneath
  // it.
  nav->pushViewController(std::make_shared<Screen>(t.env), false);
  t.loop->runUntilIdle();
  EXPECT_FALSE(nav->showsBackButton());
  EXPECT_EQ(nav->supportedInterfaceOrientations(), platform::InterfaceOrientationMask::portrait);
}

TEST_F(DismissableViewControllerTest, LogoStripOnlyWhenEnabledFullWidthAboveTheSafeAreaInFront) {
  auto without = loadedScreen();
  // The logo view exists even when it is not wanted, so its place among the subviews is checked
  // and not whether it is null.
  for (const auto& v : without->view()->subviews()) EXPECT_NE(v, without->logoView());

  ArdenlumeConfiguration().showLogo = true;
  auto screen = std::make_shared<Screen>(t.env);
  auto other = std::make_shared<platform::View>();
  // This view lands on top of the logo, so the call that follows has to bring the logo forward and
  // not just leave it where it was.
  screen->view()->addSubview(other);
  screen->ardenlumeLogo();  // again, after another subview: the logo stays in front
  const auto& root = screen->view();
  const auto& logo = screen->logoView();
  EXPECT_EQ(root->subviews().back(), logo);
  EXPECT_FALSE(logo->translatesAutoresizingMaskIntoConstraints);
  bool leading = false, trailing = false, bottom = false;
  // Zero offsets at both sides give the full width. With y growing downwards, -8 puts the bottom
  // edge 8 points above the safe area.
  for (const auto& c : root->constraintsInvolving(*logo)) {
    if (c->firstAttribute == platform::LayoutAttribute::leading && c->constant == 0) leading = true;
    if (c->firstAttribute == platform::LayoutAttribute::trailing && c->constant == 0) trailing = true;
    if (c->firstAttribute == platform::LayoutAttribute::bottom && c->secondToSafeArea && c->constant == -8) bottom = true;
  }
  EXPECT_TRUE(leading && trailing && bottom);
}

TEST_F(DismissableViewControllerTest, LogoTapOpensTheWebsiteOnlyWhenItIsAnAddress) {
  auto logo = LogoView::create(t.env);
  auto button = std::dynamic_pointer_cast<platform::Button>(logo->find("logoButton"));
  ASSERT_TRUE(button);
  button->tap();
  EXPECT_EQ(t.ui->openedURLs(), std::vector<std::string>{ArdenlumeConfiguration().websiteURL});
  ArdenlumeConfiguration().websiteURL = "not an address";
  auto broken = LogoView::create(t.env);
  broken->openWebsite();
  // The count stays at the one address opened by the tap, so the text that is not an address was
  // dropped without an error.
  EXPECT_EQ(t.ui->openedURLs().size(), 1u);
  logo->setTextColor(platform::Color::white());
  // The label is held weakly by the logo view, so it is locked before its colour is read.
  EXPECT_EQ(logo->textLabel.lock()->textColor, platform::Color::white());
}

}  // namespace
}  // namespace ardenlume
