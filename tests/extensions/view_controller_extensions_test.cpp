/*
 * Checks the conveniences for screens and views: finding the screen on top, showing a simple
 * alert, and building layout constraints. Alerts go through the headless interface, and the loop
 * is run between presenting, pressing and checking, because handlers and dismissals are delivered
 * there. The layout tests read back the constraints that were created and do not compute any
 * frames.
 */
#include <gtest/gtest.h>

#include "ardenlume/platform/ui.hpp"
#include "ardenlume/view_controller_extensions.hpp"
#include "ardenlume/view_extensions.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::LayoutAttribute;

// The search may start from a screen further down: from `first` it goes to the navigation
// controller, takes its top screen, and prefers whatever the controller presents. A screen on its
// own is its own answer.
TEST(TopMostViewControllerTest, FollowsTheNavigationStackAndItsPresentation) {
  testing::TestEnvironment t;
  auto lone = std::make_shared<platform::ViewController>(t.env);
  EXPECT_EQ(topMostViewController(lone), lone);

  auto nav = std::make_shared<platform::NavigationController>(t.env);
  auto first = std::make_shared<platform::ViewController>(t.env);
  auto top = std::make_shared<platform::ViewController>(t.env);
  nav->pushViewController(first, false);
  nav->pushViewController(top, false);
  EXPECT_EQ(topMostViewController(first), top);
  auto alert = std::make_shared<platform::AlertController>(t.env, std::nullopt, std::nullopt);
  // Presented by the navigation controller and not by `top`, so the search has to look at the
  // container as well.
  nav->present(alert, false);
  EXPECT_EQ(topMostViewController(first), alert);
}

TEST(ShowAlertTest, OneDefaultActionThatCallsTheHandler) {
  testing::TestEnvironment t;
  auto host = std::make_shared<platform::ViewController>(t.env);
  int calls = 0;
  showAlert(*host, "Guidelines", std::nullopt, "OK", [&](const platform::AlertAction&) { ++calls; });
  // `presentedViewController` is already set when `showAlert` returns; the cast gives null if
  // something other than an alert was presented.
  auto alert = std::dynamic_pointer_cast<platform::AlertController>(host->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title, "Guidelines");
  EXPECT_FALSE(alert->message.has_value());
  ASSERT_EQ(alert->actions().size(), 1u);
  EXPECT_EQ(alert->actions()[0].style, platform::AlertActionStyle::defaultStyle);
  EXPECT_TRUE(t.ui->transitions().back().animated);
  t.loop->runUntilIdle();
  EXPECT_TRUE(alert->pressAction("OK"));
  // The handler's effect is checked only after the loop has run.
  t.loop->runUntilIdle();
  EXPECT_EQ(calls, 1);

  showAlert(*host, std::nullopt, "m", "OK");  // without a handler a press only closes it
  auto second = std::dynamic_pointer_cast<platform::AlertController>(host->presentedViewController());
  t.loop->runUntilIdle();
  EXPECT_TRUE(second->pressAction("OK"));
  t.loop->runUntilIdle();
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST(ViewExtensionsTest, FormatNamesViewsInOrderAndTurnsOffTheirMasks) {
  auto parent = std::make_shared<platform::View>();
  auto a = std::make_shared<platform::View>();
  auto b = std::make_shared<platform::View>();
  parent->addSubview(a);
  parent->addSubview(b);
  // `v0` and `v1` refer to positions in the list, here `a` and `b`. The format yields a constraint
  // for the left edge, one for the gap and one for the right edge, in that order.
  addConstraintsWithFormat(*parent, "H:|[v0]-10-[v1]|", {a, b});
  EXPECT_FALSE(a->translatesAutoresizingMaskIntoConstraints);
  EXPECT_FALSE(b->translatesAutoresizingMaskIntoConstraints);
  ASSERT_EQ(parent->constraints().size(), 3u);
  // The gap reads as b's leading edge = a's trailing edge + 10, so the later view is the first
  // item.
  EXPECT_EQ(parent->constraints()[1]->firstItem.lock(), b);
  EXPECT_EQ(parent->constraints()[1]->secondItem.lock(), a);
  EXPECT_EQ(parent->constraints()[1]->constant, 10);
}

// Padding is given as top, leading, bottom, trailing. It pushes inwards, so the last two become
// negative: a bottom padding of 3 puts the view's edge at the parent's minus 3. The height of 0
// means unset and creates no constraint.
TEST(ViewExtensionsTest, AnchorAppliesPaddingSignsAndOnlyNonZeroSizes) {
  auto parent = std::make_shared<platform::View>();
  auto v = std::make_shared<platform::View>();
  parent->addSubview(v);
  anchor(*v, parent->topAnchor(), parent->leadingAnchor(), parent->bottomAnchor(), parent->trailingAnchor(),
         {1, 2, 3, 4}, {50, 0});
  std::map<LayoutAttribute, double> constants;
  // Keyed by attribute, so the order in which the constraints were created does not matter.
  for (const auto& c : parent->constraintsInvolving(*v)) constants[c->firstAttribute] = c->constant;
  EXPECT_EQ(constants, (std::map<LayoutAttribute, double>{{LayoutAttribute::top, 1},
                                                           {LayoutAttribute::leading, 2},
                                                           {LayoutAttribute::bottom, -3},
                                                           {LayoutAttribute::trailing, -4},
                                                           {LayoutAttribute::width, 50}}));

  // Even without anchors the view is switched to constraint layout, though no constraint is added.
  auto bare = std::make_shared<platform::View>();
  anchor(*bare, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  EXPECT_FALSE(bare->translatesAutoresizingMaskIntoConstraints);
  EXPECT_TRUE(bare->constraints().empty());
}

// The flag must reach both the layer's masking and the view's clipping, or content could still
// show outside the rounded corners.
TEST(ViewExtensionsTest, CornerRadiusFlagSetsMaskingAndClipping) {
  platform::View v;
  setCornerRadius(v, 15, true);
  EXPECT_EQ(v.layer()->cornerRadius, 15);
  EXPECT_TRUE(v.layer()->masksToBounds);
  EXPECT_TRUE(v.clipsToBounds);
}

}  // namespace
}  // namespace ardenlume
