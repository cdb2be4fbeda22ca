/*
 * Drives the blank loader and the animated loading alert through Flow, a navigation controller
 * that adopts both and presents them on itself. showLoader() presents at once, while hideLoader(),
 * showLoadingAlert() and hideLoadingAlert() queue their work on the main loop. That is why tests
 * look at the state both before and after t.loop->runUntilIdle(), and why a hide asked for after a
 * show also runs after it.
 */
#include <gtest/gtest.h>

#include "ardenlume/platform/ui.hpp"
#include "capture/loading_indicators.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

class Flow : public platform::NavigationController, public LoadingIndicatorPresentable, public LoadingAlertPresentable {
 public:
  using platform::NavigationController::NavigationController;

 protected:
  std::shared_ptr<platform::ViewController> loaderPresenter() override { return shared_from_this(); }
  std::shared_ptr<platform::ViewController> loadingAlertPresenter() override { return shared_from_this(); }
};

class LoadingIndicatorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    flow = std::make_shared<Flow>(t.env);
    flow->pushViewController(std::make_shared<platform::ViewController>(t.env), false);
  }
  testing::TestEnvironment t;
  std::shared_ptr<Flow> flow;
};

TEST_F(LoadingIndicatorsTest, LoaderIsABlankAlertWithARunningSpinner) {
  flow->showLoader();
  ASSERT_TRUE(flow->loader);
  EXPECT_EQ(flow->presentedViewController(), flow->loader);
  EXPECT_EQ(flow->loader->title, "   ");
  EXPECT_EQ(flow->loader->message, "   ");
  EXPECT_FALSE(t.ui->transitions().back().animated);
  ASSERT_EQ(flow->loader->view()->subviews().size(), 1u);
  auto spinner = std::dynamic_pointer_cast<platform::ActivityIndicatorView>(flow->loader->view()->subviews()[0]);
  ASSERT_TRUE(spinner);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_EQ(spinner->frame(), flow->loader->view()->bounds());
}

TEST_F(LoadingIndicatorsTest, HideLoaderCompletesOnlyAfterTheMainLoopDrains) {
  flow->showLoader();
  // Keeps the alert so the next check can show that hideLoader() leaves flow->loader untouched
  // until the loop runs.
  auto shown = flow->loader;
  int completed = 0;
  flow->hideLoader([&] { ++completed; });
  EXPECT_EQ(flow->loader, shown) << "the hide is queued";
  EXPECT_EQ(completed, 0);
  t.loop->runUntilIdle();
  EXPECT_EQ(flow->loader, nullptr);
  EXPECT_EQ(flow->presentedViewController(), nullptr);
  EXPECT_EQ(completed, 1);
}

// With nothing to hide the completion is dropped, not called at once, so a caller must not wait
// for it.
TEST_F(LoadingIndicatorsTest, HideLoaderWithoutALoaderDoesNotComplete) {
  bool completed = false;
  flow->hideLoader([&] { completed = true; });
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
  EXPECT_EQ(flow->loader, nullptr);
}

TEST_F(LoadingIndicatorsTest, ShowingTheLoaderAgainReplacesTheOldOne) {
  flow->showLoader();
  auto old = flow->loader;
  flow->showLoader();
  EXPECT_NE(flow->loader, old);
  EXPECT_EQ(flow->presentedViewController(), flow->loader);
  // The old loader is already detached when showLoader() returns, before the loop has run.
  EXPECT_EQ(old->presentingViewController(), nullptr);
  t.loop->runUntilIdle();
  EXPECT_TRUE(flow->loader->hasAppeared());
  EXPECT_FALSE(old->isVisible());
}

TEST_F(LoadingIndicatorsTest, HideRequestedByAReleasedAdopterDoesNothing) {
  flow->showLoader();
  flow->hideLoader();
  // Drops the strong reference the fixture holds. Once the loop has drained the Flow must be gone,
  // so neither its loader nor the queued hide may go on owning it.
  std::weak_ptr<Flow> watch = flow;
  flow.reset();
  t.loop->runUntilIdle();
  EXPECT_TRUE(watch.expired());
}

TEST_F(LoadingIndicatorsTest, LoadingAlertIsPresentedFullScreenOnTheNextTurnWithItsLooks) {
  bool presented = false;
  flow->showLoadingAlert(std::nullopt, Gif::face(), [&] { presented = true; });
  // The alert is stored during the call, though it is presented later, so its styles can be
  // checked before it appears.
  auto alert = flow->loadingAlert;
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->modalPresentationStyle, platform::ModalPresentationStyle::fullScreen);
  EXPECT_EQ(alert->modalTransitionStyle, platform::ModalTransitionStyle::crossDissolve);
  EXPECT_EQ(flow->presentedViewController(), nullptr) << "queued on the main loop";
  t.loop->runUntilIdle();
  EXPECT_TRUE(presented);
  EXPECT_EQ(flow->presentedViewController(), alert);
  EXPECT_TRUE(alert->label.lock()->isHidden()) << "no message, no label";
  EXPECT_FALSE(alert->imageView.lock()->isHidden());
  EXPECT_NE(alert->imageView.lock()->animatedImage, nullptr);
  EXPECT_EQ(alert->containerView.lock()->layer()->cornerRadius, 15);
  EXPECT_TRUE(alert->containerView.lock()->clipsToBounds);

  bool hidden = false;
  flow->hideLoadingAlert([&] { hidden = true; });
  t.loop->runUntilIdle();
  EXPECT_TRUE(hidden);
  EXPECT_EQ(flow->loadingAlert, nullptr);
  EXPECT_EQ(flow->presentedViewController(), nullptr);
}

TEST_F(LoadingIndicatorsTest, LoadingAlertWithAMessageAndNoHint) {
  // Built directly, with no presenter: loading the view is enough to create the label and image
  // view, and the missing hint leaves the image view hidden.
  auto alert = std::make_shared<LoadingAlertController>(t.env, "Matching", std::nullopt);
  alert->loadViewIfNeeded();
  t.loop->runUntilIdle();
  EXPECT_EQ(alert->label.lock()->text, "Matching");
  EXPECT_FALSE(alert->label.lock()->isHidden());
  EXPECT_TRUE(alert->imageView.lock()->isHidden());
  EXPECT_EQ(alert->imageView.lock()->animatedImage, nullptr);
}

TEST_F(LoadingIndicatorsTest, AppearanceChangeReloadsTheHintInTheMatchingVariant) {
  flow->showLoadingAlert(std::nullopt, Gif::face());
  t.loop->runUntilIdle();
  auto image = flow->loadingAlert->imageView.lock();
  // Held so the light frames outlive the swap; the reload puts a new animation into the same image
  // view.
  auto light = image->animatedImage;
  t.ui->setInterfaceStyle(platform::InterfaceStyle::dark);
  t.loop->runUntilIdle();
  ASSERT_TRUE(light && image->animatedImage);
  EXPECT_NE(light->frames[0]->pixels(), image->animatedImage->frames[0]->pixels());
}

TEST_F(LoadingIndicatorsTest, NewLoadingAlertOverOneStillShownDismissesTheOldFirst) {
  flow->showLoadingAlert(std::nullopt, Gif::face());
  t.loop->runUntilIdle();
  auto old = flow->loadingAlert;
  bool presented = false;
  // The old alert still occupies the flow, so it has to go before the new one can be presented and
  // its completion run.
  flow->showLoadingAlert("again", Gif::face(), [&] { presented = true; });
  t.loop->runUntilIdle();
  EXPECT_TRUE(presented);
  EXPECT_EQ(flow->presentedViewController(), flow->loadingAlert);
  EXPECT_NE(flow->loadingAlert, old);
  EXPECT_FALSE(old->isVisible());
}

TEST_F(LoadingIndicatorsTest, HideAfterShowRunsAfterThePresentation) {
  flow->showLoadingAlert(std::nullopt, Gif::face());
  bool hidden = false;
  // Asked for before the alert is on screen. A hide that ran at once would find nothing presented,
  // and the queued presentation would then leave the alert up.
  flow->hideLoadingAlert([&] { hidden = true; });
  t.loop->runUntilIdle();
  EXPECT_TRUE(hidden);
  EXPECT_EQ(flow->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace ardenlume
