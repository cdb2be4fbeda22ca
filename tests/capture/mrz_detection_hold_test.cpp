/*
 * Steps MrzDetectionHold by hand through passes, hold and delivery. beginPass() hands out a token,
 * or nothing while frames are ignored; completePass() says what to do next; holdElapsed() ends the
 * hold and tryDeliver() lets one delivery through.
 */
#include <gtest/gtest.h>

#include "capture/mrz_detection_hold.hpp"

namespace ardenlume {
namespace {

using Action = MrzDetectionHold::Action;

TEST(MrzDetectionHoldTest, FirstPassHoldsThenTheNextPassIsDeliveredOnce) {
  MrzDetectionHold hold;
  auto round = hold.beginPass();
  ASSERT_TRUE(round);
  EXPECT_EQ(hold.completePass(*round), Action::startHold);
  EXPECT_FALSE(hold.beginPass()) << "frames are ignored during the hold";
  hold.holdElapsed(*round);
  auto next = hold.beginPass();
  ASSERT_TRUE(next);
  EXPECT_EQ(hold.completePass(*next), Action::deliver);
  EXPECT_TRUE(hold.tryDeliver(*next));
  EXPECT_FALSE(hold.tryDeliver(*next)) << "a second scheduled delivery does nothing";
  EXPECT_FALSE(hold.beginPass());
  EXPECT_FALSE(hold.isDetecting());
  EXPECT_FALSE(hold.timerStarted());
}

TEST(MrzDetectionHoldTest, APassStillInFlightAtDeliveryDoesNotRearmTheHold) {
  MrzDetectionHold hold;
  auto first = *hold.beginPass();
  ASSERT_EQ(hold.completePass(first), Action::startHold);
  hold.holdElapsed(first);
  auto a = *hold.beginPass();
  auto b = *hold.beginPass();  // started before a's delivery
  ASSERT_EQ(hold.completePass(a), Action::deliver);
  ASSERT_TRUE(hold.tryDeliver(a));
  // Once a is delivered, b's result must not start another hold, or detection would come back to
  // life after the page was handed over.
  EXPECT_EQ(hold.completePass(b), Action::none);
  EXPECT_FALSE(hold.timerStarted());
  EXPECT_FALSE(hold.isDetecting());
}

TEST(MrzDetectionHoldTest, ARescanStartsOverAndOutdatesTheOldHoldTimer) {
  MrzDetectionHold hold;
  auto first = *hold.beginPass();
  ASSERT_EQ(hold.completePass(first), Action::startHold);
  // reset() begins a new round, so the token kept in first is out of date from here on.
  hold.reset();
  EXPECT_TRUE(hold.isDetecting());
  EXPECT_FALSE(hold.timerStarted());
  auto again = *hold.beginPass();
  ASSERT_EQ(hold.completePass(again), Action::startHold);
  hold.holdElapsed(first);  // the timer of the earlier round
  EXPECT_FALSE(hold.isDetecting()) << "only this round's timer ends the hold";
  hold.holdElapsed(again);
  EXPECT_TRUE(hold.isDetecting());
}

TEST(MrzDetectionHoldTest, APassCompletingDuringTheHoldDeliversNothing) {
  MrzDetectionHold hold;
  auto a = *hold.beginPass();
  auto b = *hold.beginPass();
  ASSERT_EQ(hold.completePass(a), Action::startHold);
  // The answer is still deliver during the hold; the decision falls in tryDeliver(), which refuses
  // while the hold lasts.
  ASSERT_EQ(hold.completePass(b), Action::deliver);
  EXPECT_FALSE(hold.tryDeliver(b)) << "still holding";
  EXPECT_TRUE(hold.timerStarted());
}

}  // namespace
}  // namespace ardenlume
