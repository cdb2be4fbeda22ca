/*
 * Checks the screen life cycle of the headless user interface: presenting, dismissing, stacking,
 * alerts, appearance changes, buttons and storyboards. Screens write their callbacks to one shared
 * journal, so the tests can compare the order of calls across several screens. Links between
 * screens change at once, while life-cycle calls and completions wait for the main loop; tests
 * therefore look at the links first, run the loop until idle and then read the journal. Clearing
 * the journal after the setup leaves the calls of the step under test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ardenlume/platform/ui.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::platform {
namespace {

// Records its life-cycle calls into a shared journal.
class Screen : public ViewController {
 public:
  Screen(std::shared_ptr<Environment> env, std::string name, std::vector<std::string>* journal)
      : ViewController(std::move(env)), name_(std::move(name)), journal_(journal) {}
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void traitCollectionDidChange(const std::optional<TraitCollection>&) override {
    // The argument is ignored; the journal gets the style in force at the time of the call.
    note(traitCollection().userInterfaceStyle == InterfaceStyle::dark ? "dark" : "light");
  }

 private:
  void note(const std::string& what) { journal_->push_back(name_ + "." + what); }
  std::string name_;
  // Not owned; the fixture's journal, shared by all screens of a test.
  std::vector<std::string>* journal_;
};

// Supplies the test environment and the journal that each screen made by `make` writes to.
class ViewControllerTest : public ::testing::Test {
 protected:
  std::shared_ptr<Screen> make(const std::string& name) { return std::make_shared<Screen>(t.env, name, &journal); }
  testing::TestEnvironment t;
  std::vector<std::string> journal;
};

TEST_F(ViewControllerTest, PresentationAppearsAndCompletesOnTheMainLoopNotBefore) {
  auto host = make("host");
  t.ui->setRootViewController(host);
  // Drops the entries that making `host` the root may have written.
  journal.clear();
  auto flow = make("flow");
  flow->modalPresentationStyle = ModalPresentationStyle::fullScreen;
  bool completed = false;
  host->present(flow, true, [&] { completed = true; });
  // Before the loop runs, the links in both directions are already set but the completion is still
  // outstanding.
  EXPECT_FALSE(completed);
  EXPECT_EQ(host->presentedViewController(), flow);
  EXPECT_EQ(flow->presentingViewController(), host);
  t.loop->runUntilIdle();
  EXPECT_TRUE(completed);
  // The presented screen loads its view as part of being presented, and it has appeared before the
  // host reports that it disappeared.
  EXPECT_EQ(journal, (std::vector<std::string>{"host.willDisappear", "flow.load", "flow.willAppear",
                                               "flow.didAppear", "host.didDisappear"}));
  ASSERT_EQ(t.ui->transitions().size(), 1u);
  EXPECT_EQ(t.ui->transitions()[0].kind, TransitionKind::present);
  EXPECT_TRUE(t.ui->transitions()[0].animated);
}

TEST_F(ViewControllerTest, SecondPresentationWhilePresentingIsIgnored) {
  auto host = make("host");
  auto first = make("first");
  auto second = make("second");
  host->present(first, false);
  bool completed = false;
  // The first presentation has not run on the loop yet, but its link is set and is enough to
  // refuse the second. The completion is dropped, not delayed, so callers cannot count on it.
  host->present(second, false, [&] { completed = true; });
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
  EXPECT_EQ(host->presentedViewController(), first);
}

TEST_F(ViewControllerTest, DismissFromThePresentedOrThePresenterRemovesItAndRevealsThePresenter) {
  // Both ways in must give the same journal: asked to dismiss, the presenter removes what it
  // presents and the presented screen removes itself. The screens are built afresh for each pass.
  for (bool fromPresenter : {true, false}) {
    auto host = make("host");
    t.ui->setRootViewController(host);
    auto flow = make("flow");
    flow->modalPresentationStyle = ModalPresentationStyle::fullScreen;
    host->present(flow, false);
    t.loop->runUntilIdle();
    journal.clear();
    bool completed = false;
    (fromPresenter ? host : flow)->dismiss(true, [&] { completed = true; });
    EXPECT_EQ(host->presentedViewController(), nullptr) << "links go at once";
    EXPECT_FALSE(completed);
    t.loop->runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_EQ(journal, (std::vector<std::string>{"flow.willDisappear", "host.willAppear", "flow.didDisappear",
                                                 "host.didAppear"}));
  }
}

TEST_F(ViewControllerTest, DismissWithNothingToDismissDoesNotComplete) {
  auto lone = make("lone");
  bool completed = false;
  // With neither a presenter nor a presented screen, the completion is not called at all, even
  // after the loop has run.
  lone->dismiss(false, [&] { completed = true; });
  t.loop->runUntilIdle();
  EXPECT_FALSE(completed);
}

TEST_F(ViewControllerTest, DismissingABasePresentationTakesTheScreensPresentedOverIt) {
  auto host = make("host");
  auto flow = make("flow");
  auto alert = std::make_shared<AlertController>(t.env, "t", "m");
  host->present(flow, false);
  flow->present(alert, false);
  t.loop->runUntilIdle();
  // Dismissing at the bottom of the chain host, flow, alert also clears the link from flow to
  // alert, though nobody dismissed the alert itself.
  host->dismiss(false);
  t.loop->runUntilIdle();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_EQ(flow->presentedViewController(), nullptr);
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(ViewControllerTest, NavigationStackPushPopAndLast) {
  auto nav = std::make_shared<NavigationController>(t.env);
  auto first = make("first");
  auto second = make("second");
  nav->pushViewController(first, false);
  auto host = make("host");
  host->present(nav, false);
  t.loop->runUntilIdle();
  journal.clear();
  nav->pushViewController(second, true);
  // The stack and the link to the container change at once; the callbacks follow on the loop.
  EXPECT_EQ(nav->last(), second);
  EXPECT_EQ(second->navigationController(), nav);
  t.loop->runUntilIdle();
  // The old screen has disappeared before the new one has appeared, the reverse of the end of a
  // full-screen presentation.
  EXPECT_EQ(journal, (std::vector<std::string>{"first.willDisappear", "second.load", "second.willAppear",
                                               "first.didDisappear", "second.didAppear"}));
  journal.clear();
  EXPECT_EQ(nav->popViewController(false), second);
  t.loop->runUntilIdle();
  EXPECT_EQ(nav->last(), first);
  EXPECT_EQ(second->navigationController(), nullptr);
  // There is no second `first.load`: a screen that is uncovered again keeps its loaded view.
  EXPECT_EQ(journal, (std::vector<std::string>{"second.willDisappear", "first.willAppear", "second.didDisappear",
                                               "first.didAppear"}));
  // With one screen left, a pop returns null and leaves the stack alone.
  EXPECT_EQ(nav->popViewController(false), nullptr) << "the root stays";
}

TEST_F(ViewControllerTest, PresentationFromAStackedScreenIsMadeByTheContainer) {
  auto nav = std::make_shared<NavigationController>(t.env);
  auto top = make("top");
  nav->pushViewController(top, false);
  auto alert = std::make_shared<AlertController>(t.env, std::nullopt, std::nullopt);
  // The call is made on the stacked screen, but the container becomes the presenter. The stacked
  // screen still reports the alert as its presented screen, so code holding either one can find
  // it.
  top->present(alert, false);
  EXPECT_EQ(alert->presentingViewController(), nav);
  EXPECT_EQ(top->presentedViewController(), alert);
}

TEST_F(ViewControllerTest, AlertActionDismissesThenRunsItsHandlerOnce) {
  auto host = make("host");
  auto alert = std::make_shared<AlertController>(t.env, "Title", "Message");
  int pressed = 0;
  std::optional<std::string> title;
  alert->addAction({"OK", AlertActionStyle::defaultStyle, [&](const AlertAction& a) {
                      ++pressed;
                      title = a.title;
                    }});
  host->present(alert, true);
  t.loop->runUntilIdle();
  // An unknown title is refused with false and leaves the alert up, so the right button can still
  // be pressed.
  EXPECT_FALSE(alert->pressAction("Cancel"));
  // True means that the press was accepted; the handler has not run yet. It runs on the loop after
  // the dismissal, so it can present something new from the host.
  EXPECT_TRUE(alert->pressAction("OK"));
  EXPECT_EQ(pressed, 0) << "the handler waits for the dismissal";
  t.loop->runUntilIdle();
  EXPECT_EQ(pressed, 1);
  EXPECT_EQ(title, "OK");
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(ViewControllerTest, AppearanceChangeReachesLoadedScreensOfEveryPresentation) {
  auto host = make("host");
  t.ui->setRootViewController(host);
  auto nav = std::make_shared<NavigationController>(t.env);
  auto top = make("top");
  auto unloaded = make("unloaded");
  // Covered by `top` before the stack is shown, so its view is not loaded and it must not hear of
  // the change.
  nav->pushViewController(unloaded, false);
  nav->pushViewController(top, false);
  host->present(nav, false);
  t.loop->runUntilIdle();
  journal.clear();
  // The journal is read without running the loop: this change is passed on at once, from the root
  // up to the presented stack.
  t.ui->setInterfaceStyle(InterfaceStyle::dark);
  EXPECT_EQ(journal, (std::vector<std::string>{"host.dark", "top.dark"}));
  // Setting the style already in force adds nothing, so the count stays at two.
  t.ui->setInterfaceStyle(InterfaceStyle::dark);
  EXPECT_EQ(journal.size(), 2u) << "no change, no call";
}

TEST_F(ViewControllerTest, ButtonTapRunsItsActionsOnlyWhenEnabledAndShown) {
  auto button = std::make_shared<Button>();
  int taps = 0;
  button->addTarget(ControlEvent::touchUpInside, [&] { ++taps; });
  // Three taps in all: this one counts, the second meets a hidden button and the third a disabled
  // one. The button is shown again before it is disabled, so each condition is tried by itself and
  // the total is 1.
  button->tap();
  button->setHidden(true);
  button->tap();
  button->setHidden(false);
  button->isEnabled = false;
  button->tap();
  EXPECT_EQ(taps, 1);
}

TEST(StoryboardTest, UnknownSceneStopsWithTheNamedMessage) {
  testing::TestEnvironment t;
  Storyboard storyboard("DocumentPicker", t.env);
  // Scenes are made by factories registered under an identifier; the storyboard passes its
  // environment to them.
  storyboard.registerScene("Known", [](const std::shared_ptr<Environment>& env) {
    return std::make_shared<ViewController>(env);
  });
  EXPECT_NE(storyboard.instantiateViewController("Known", "f.cpp", 1, "fn"), nullptr);
  // The full text is checked through the message function, which returns normally, so the death
  // test below can match the first line alone.
  EXPECT_EQ(storyboard.missingSceneMessage("Missing", "screen.cpp", 42, "instantiate(fromStoryboard:)"),
            "ViewController with identifier Missing, not found in DocumentPicker Storyboard.\nFile : screen.cpp "
            "\nLine Number : 42 \nFunction : instantiate(fromStoryboard:)");
  // The statement runs in a child process, so its stop does not end the test program.
  EXPECT_DEATH((void)storyboard.instantiateViewController("Missing", "screen.cpp", 42, "fn"),
               "ViewController with identifier Missing, not found in DocumentPicker Storyboard");
}

}  // namespace
}  // namespace ardenlume::platform
