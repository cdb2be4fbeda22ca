/*
 * Checks constraints between views from two sides: parsed from visual format text, and built from
 * anchors and then activated. Views are joined to a superview first, since the | of the format
 * stands for the superview of the named views, and a constraint is installed on an ancestor that
 * both its views share.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ardenlume/platform/view.hpp"

namespace ardenlume::platform {
namespace {

TEST(VisualFormatTest, EdgesSpacingsAndSizesBecomeConstraints) {
  auto parent = std::make_shared<View>();
  auto a = std::make_shared<View>();
  auto b = std::make_shared<View>();
  parent->addSubview(a);
  parent->addSubview(b);
  // The constraints come in reading order, except that b's height precedes its gap to a. The last
  // has the parent as its first item, so the inset of 8 is a positive constant.
  auto cs = constraintsWithVisualFormat("V:|-8-[a][b(==40)]-|", {{"a", a}, {"b", b}});
  ASSERT_EQ(cs.size(), 4u);
  EXPECT_EQ(cs[0]->firstItem.lock(), a);
  EXPECT_EQ(cs[0]->firstAttribute, LayoutAttribute::top);
  EXPECT_EQ(cs[0]->secondItem.lock(), parent);
  EXPECT_EQ(cs[0]->constant, 8);
  EXPECT_EQ(cs[1]->firstAttribute, LayoutAttribute::height);
  EXPECT_EQ(cs[1]->constant, 40);
  EXPECT_EQ(cs[2]->firstItem.lock(), b);
  EXPECT_EQ(cs[2]->secondItem.lock(), a);
  EXPECT_EQ(cs[2]->secondAttribute, LayoutAttribute::bottom);
  EXPECT_EQ(cs[3]->firstItem.lock(), parent);
  EXPECT_EQ(cs[3]->firstAttribute, LayoutAttribute::bottom);
  EXPECT_EQ(cs[3]->constant, 8) << "a bare dash is the standard spacing";
  EXPECT_EQ(cs[3]->identifier, "V:|-8-[a][b(==40)]-|");
}

TEST(VisualFormatTest, UnknownNamesAndMalformedTextGiveNothing) {
  auto parent = std::make_shared<View>();
  auto a = std::make_shared<View>();
  parent->addSubview(a);
  // Numbers that are no numbers (".", "1.2.3") or beyond a double give
  // nothing too, rather than an exception out of the parser.
  const std::string huge(400, '9');
  const std::vector<std::string> formats{"H:|[x]|",        "H:|-8[a]|",  "H:|[a",
                                         "H:|[a(40)]|",    "H:[a]junk",  "H:|-.-[a]|",
                                         "H:|-1.2.3-[a]|", "V:[a(==.)]", "H:|-" + huge + "-[a]|",
                                         "V:[a(==" + huge + ")]"};
  for (const std::string& format : formats) {
    // One bad part voids the whole text: H:|[a yields nothing, not even the constraint for its
    // left edge.
    EXPECT_TRUE(constraintsWithVisualFormat(format, {{"a", a}}).empty()) << format;
  }
}

TEST(LayoutConstraintTest, ActivationInstallsOnTheNearestCommonAncestorAndRemovalUninstalls) {
  auto root = std::make_shared<View>();
  auto box = std::make_shared<View>();
  auto inner = std::make_shared<View>();
  root->addSubview(box);
  box->addSubview(inner);
  auto c = inner->topAnchor().constraint(box->topAnchor(), 4);
  c->activate();
  EXPECT_TRUE(c->active);
  // box is both an item of the constraint and the nearest ancestor of the two, so it holds the
  // constraint itself.
  EXPECT_EQ(box->constraints().size(), 1u);
  auto lonely = std::make_shared<View>();
  auto unrelated = lonely->topAnchor().constraint(box->topAnchor());
  // lonely shares no ancestor with box, so activate leaves the constraint inactive.
  unrelated->activate();
  EXPECT_FALSE(unrelated->active);
  inner->removeFromSuperview();
  EXPECT_FALSE(c->active);
  EXPECT_TRUE(box->constraints().empty());
}

}  // namespace
}  // namespace ardenlume::platform
