/*
 * Checks how a stream of detected outlines becomes outlines on screen and, in the end, a capture.
 * The tracker takes one result per frame, passes outlines through a funnel that looks for
 * agreement between frames, and answers with an update saying whether to report and whether to
 * capture. Three outlines are needed before the first is shown; after that, steady results raise a
 * count that captures at 17, and seven misses in a row clear it all. Results depend on what was
 * fed before, so the loops' lengths matter.
 */
#include <gtest/gtest.h>

#include "capture/document_outline_tracker.hpp"
#include "capture/rectangle_funnel.hpp"

namespace ardenlume {
namespace {

constexpr Size kFrame{1920, 1080};

// Detector coordinates with y running upwards, so the top edge at 800 lies above the bottom edge
// at 200. The offsets move the four corners together.
Quadrilateral card(double dx = 0, double dy = 0) {
  return {{400 + dx, 800 + dy}, {1400 + dx, 800 + dy}, {1400 + dx, 200 + dy}, {400 + dx, 200 + dy}};
}

TEST(IsWithinTest, SquareIncludesItsLeftAndTopEdgesOnly) {
  // The second argument is the full side of a square centred on each corner. Side 6 allows offsets
  // from -3, included, up to 3, excluded; side 40 allows -20 up to 20.
  EXPECT_TRUE(isWithin(card(-3, -3), 6, card()));
  EXPECT_TRUE(isWithin(card(2.9, 2.9), 6, card()));
  EXPECT_FALSE(isWithin(card(3, 0), 6, card()));
  EXPECT_FALSE(isWithin(card(0, 3), 6, card()));
  EXPECT_TRUE(isWithin(card(19.9, -20), 40, card()));
  EXPECT_FALSE(isWithin(card(20, 0), 40, card()));
}

class TrackerTest : public ::testing::Test {
 protected:
  // The last argument is the editing flag, kept off here because it would hold back the capture.
  DocumentOutlineTracker::Update feed(const std::optional<Quadrilateral>& q, bool autoScan = true) {
    return tracker.handle(q, kFrame, autoScan, false);
  }
  DocumentOutlineTracker tracker;
};

TEST_F(TrackerTest, NothingIsShownBeforeTheThirdOutline) {
  EXPECT_FALSE(feed(card()).report);
  EXPECT_FALSE(feed(card()).report);
  auto third = feed(card());
  ASSERT_TRUE(third.report);
  ASSERT_TRUE(third.outline);
  // Reported with the origin top left.
  EXPECT_EQ(third.outline->topLeft, (Point{400, 1080 - 800}));
  EXPECT_EQ(third.frameSize, kFrame);
  EXPECT_FALSE(third.capture);
  ASSERT_TRUE(tracker.displayed());
  // The report flips y, 1080 - 800 = 280, while the tracker keeps 800 to compare with later
  // detector results.
  EXPECT_EQ(tracker.displayed()->rectangle, card()) << "kept in detector coordinates";
}

TEST_F(TrackerTest, AMoveOfThreeAndAHalfPixelsReshowsTheOutlineWithoutResettingTheCount) {
  for (int i = 0; i < 3; ++i) (void)feed(card());  // shown
  for (int i = 1; i <= 10; ++i) {
    auto u = feed(card());
    EXPECT_FALSE(u.report) << "steady result " << i;
  }
  EXPECT_EQ(tracker.funnel().currentAutoScanPassCount, 10);

  // 3.5 px at one corner: the newest outline, as good as the others, is shown; the count stays.
  auto moved = feed(card(3.5, 0));
  ASSERT_TRUE(moved.report);
  EXPECT_FALSE(moved.capture);
  EXPECT_EQ(moved.outline->topLeft.x, 403.5);
  EXPECT_EQ(tracker.funnel().currentAutoScanPassCount, 10);
  // The moved result was not counted, so these six take the count from 10 to 16.
  for (int i = 11; i <= 16; ++i) EXPECT_FALSE(feed(card(3.5, 0)).capture) << i;
  EXPECT_TRUE(feed(card(3.5, 0)).capture) << "the 17th steady result";
}

TEST_F(TrackerTest, SteadyOutlineWithinThreePixelsCountsAndTheSeventeenthCaptures) {
  for (int i = 0; i < 3; ++i) (void)feed(card());
  for (int i = 1; i <= 16; ++i) {
    // Switches between 0 and 2.9 px, just inside the 3 px limit, so each result counts as steady.
    auto u = feed(card(i % 2 == 0 ? 2.9 : 0, 0));
    EXPECT_FALSE(u.capture) << i;
    EXPECT_FALSE(u.report) << "2.9 px keeps the outline steady, " << i;
  }
  auto seventeenth = feed(card());
  EXPECT_TRUE(seventeenth.report);
  EXPECT_TRUE(seventeenth.capture);
  // The capture resets the count, so another one would need 17 new steady results.
  EXPECT_EQ(tracker.funnel().currentAutoScanPassCount, 0);
}

TEST_F(TrackerTest, ABestOutlineThreeAndAHalfPixelsAwayIsShownAgainWithoutResettingTheCount) {
  // Uses a funnel directly, so that the outline on display can be chosen freely.
  RectangleFunnel funnel;
  int shows = 0;
  auto count = [&](RectangleFunnel::AddResult, const Quadrilateral&) { ++shows; };
  for (int i = 0; i < 8; ++i) funnel.add(card(), std::nullopt, true, count);
  // The first two of the eight outlines are held back; with nothing on display, the other six are
  // each shown.
  EXPECT_EQ(shows, 6);
  shows = 0;
  funnel.currentAutoScanPassCount = 5;
  // Shown outline 3.5 px away from what the frames agree on: re-shown, count kept.
  funnel.add(card(), card(3.5, 0), true, count);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(funnel.currentAutoScanPassCount, 5);
  // 2.9 px away: steady, counted.
  funnel.add(card(), card(2.9, 0), true, count);
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(funnel.currentAutoScanPassCount, 6);
}

TEST_F(TrackerTest, WithoutAutoScanSteadyResultsAreNotCounted) {
  // With auto scan on, 3 + 17 = 20 results would be enough to capture; 40 leave no doubt.
  for (int i = 0; i < 40; ++i) {
    auto u = feed(card(), false);
    EXPECT_FALSE(u.capture);
  }
  EXPECT_EQ(tracker.funnel().currentAutoScanPassCount, 0);
}

TEST_F(TrackerTest, TheSeventhMissClearsTheOutlineAndTheCountSixDoNot) {
  // Three outlines to show it and five steady ones, so the count stands at 5.
  for (int i = 0; i < 8; ++i) (void)feed(card());
  ASSERT_GT(tracker.funnel().currentAutoScanPassCount, 0);
  for (int miss = 1; miss <= 6; ++miss) EXPECT_FALSE(feed(std::nullopt).report) << miss;
  EXPECT_TRUE(tracker.displayed());
  EXPECT_GT(tracker.funnel().currentAutoScanPassCount, 0);
  auto seventh = feed(std::nullopt);
  EXPECT_TRUE(seventh.report);
  // A report without an outline tells the receiver to take the shown one away.
  EXPECT_FALSE(seventh.outline);
  EXPECT_FALSE(tracker.displayed());
  EXPECT_EQ(tracker.funnel().currentAutoScanPassCount, 0);

  // An outline in between restarts the miss count.
  for (int i = 0; i < 3; ++i) (void)feed(card());
  for (int miss = 1; miss <= 5; ++miss) (void)feed(std::nullopt);
  (void)feed(card());
  EXPECT_EQ(tracker.noRectangleCount(), 0);
}

TEST_F(TrackerTest, NoCaptureWhileAPhotoIsBeingEdited) {
  for (int i = 0; i < 3; ++i) (void)tracker.handle(card(), kFrame, true, true);
  DocumentOutlineTracker::Update last;
  for (int i = 0; i < 17; ++i) last = tracker.handle(card(), kFrame, true, true);
  // Editing blocks the capture alone: the 17th steady result is still reported.
  EXPECT_TRUE(last.report);
  EXPECT_FALSE(last.capture);
}

}  // namespace
}  // namespace ardenlume
