#include <gtest/gtest.h>

#include <vector>

#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::platform {
namespace {

TEST(VirtualDispatcherTest, TimerDoesNotFireBeforeItsIntervalAndFiresAtIt) {
  auto loop = std::make_shared<VirtualDispatcher>();
  int fired = 0;
  auto timer = loop->scheduleTimer(2.0, [&] { ++fired; });
  loop->advance(1.99);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(timer->isValid());
  loop->advance(0.01);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());
  loop->advance(10);
  EXPECT_EQ(fired, 1);
}

TEST(VirtualDispatcherTest, InvalidatedTimerNeverFires) {
  auto loop = std::make_shared<VirtualDispatcher>();
  int fired = 0;
  auto timer = loop->scheduleTimer(1.0, [&] { ++fired; });
  timer->invalidate();
  loop->advance(5);
  EXPECT_EQ(fired, 0);
}

TEST(VirtualDispatcherTest, TasksRunInDueOrderWithTheClockAtTheirDueTime) {
  auto loop = std::make_shared<VirtualDispatcher>();
  std::vector<std::pair<int, double>> order;
  loop->postAfter(3.0, [&] { order.emplace_back(3, loop->elapsed()); });
  loop->postAfter(1.0, [&] { order.emplace_back(1, loop->elapsed()); });
  loop->postAfter(1.0, [&] { order.emplace_back(2, loop->elapsed()); });
  loop->post([&] { order.emplace_back(0, loop->elapsed()); });
  EXPECT_TRUE(order.empty()) << "nothing runs until the test drives the loop";
  loop->advance(5);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], std::make_pair(0, 0.0));
  EXPECT_EQ(order[1], std::make_pair(1, 1.0));
  EXPECT_EQ(order[2], std::make_pair(2, 1.0));
  EXPECT_EQ(order[3], std::make_pair(3, 3.0));
  EXPECT_DOUBLE_EQ(loop->elapsed(), 5.0);
}

TEST(VirtualDispatcherTest, SerialQueueTasksRunOffTheMainLoopInOrder) {
  auto loop = std::make_shared<VirtualDispatcher>();
  auto queue = loop->makeSerialQueue("processing");
  std::vector<std::string> seen;
  queue->async([&] {
    seen.push_back("q1:" + loop->currentQueue());
    EXPECT_FALSE(loop->isMainThread());
    loop->post([&] { seen.push_back(loop->isMainThread() ? "main" : "not-main"); });
  });
  queue->async([&] { seen.push_back("q2:" + loop->currentQueue()); });
  loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"q1:processing", "q2:processing", "main"}));
}

}  // namespace
}  // namespace ardenlume::platform
