/*
 * Drives a VirtualDispatcher by hand to pin down when scheduled closures run and how long they
 * live. Work is queued with post, postAfter, scheduleTimer or a serial queue, and it runs only
 * once advance or runUntilIdle is called, so run counts and order can be checked exactly. The
 * handle returned for delayed work and timers keeps that work scheduled: cancelling or dropping it
 * before the due time removes the closure, which is why the tests hold handles in variables even
 * when they never use them again.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::platform {
namespace {

TEST(VirtualDispatcherTest, TimerDoesNotFireBeforeItsIntervalAndFiresAtIt) {
  auto loop = std::make_shared<VirtualDispatcher>();
  int fired = 0;
  auto timer = loop->scheduleTimer(2.0, [&] { ++fired; });
  // The two steps add up to the interval of 2.0, so the timer must fire on reaching its due time,
  // not only after passing it. It fires once and then reports itself invalid.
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
  // Scheduled out of due order on purpose. The two tasks due at 1.0 must keep the order in which
  // they were posted.
  auto third = loop->postAfter(3.0, [&] { order.emplace_back(3, loop->elapsed()); });
  auto first = loop->postAfter(1.0, [&] { order.emplace_back(1, loop->elapsed()); });
  auto second = loop->postAfter(1.0, [&] { order.emplace_back(2, loop->elapsed()); });
  loop->post([&] { order.emplace_back(0, loop->elapsed()); });
  EXPECT_TRUE(order.empty()) << "nothing runs until the test drives the loop";
  loop->advance(5);
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], std::make_pair(0, 0.0));
  EXPECT_EQ(order[1], std::make_pair(1, 1.0));
  EXPECT_EQ(order[2], std::make_pair(2, 1.0));
  EXPECT_EQ(order[3], std::make_pair(3, 3.0));
  // The clock goes on to the full 5 seconds and does not stop at the last task, due at 3.
  EXPECT_DOUBLE_EQ(loop->elapsed(), 5.0);
}

TEST(VirtualDispatcherTest, SerialQueueTasksRunOffTheMainLoopInOrder) {
  auto loop = std::make_shared<VirtualDispatcher>();
  auto queue = loop->makeSerialQueue("processing");
  std::vector<std::string> seen;
  queue->async([&] {
    seen.push_back("q1:" + loop->currentQueue());
    EXPECT_FALSE(loop->isMainThread());
    // Posted while the first queue task runs, yet expected after the second one, which was already
    // waiting.
    loop->post([&] { seen.push_back(loop->isMainThread() ? "main" : "not-main"); });
  });
  queue->async([&] { seen.push_back("q2:" + loop->currentQueue()); });
  loop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"q1:processing", "q2:processing", "main"}));
}

// Counts how many copies of a closure's capture are still alive.
struct Probe {
  // Copies count as well as originals. Declaring the copy constructor suppresses the implicit
  // move, so even moving a closure copies its probe, and the count returns to 1 once the
  // temporaries are gone.
  explicit Probe(int& alive) : alive_(alive) { ++alive_; }
  Probe(const Probe& other) : alive_(other.alive_) { ++alive_; }
  Probe& operator=(const Probe&) = delete;
  ~Probe() { --alive_; }
  int& alive_;
};

TEST(VirtualDispatcherTest, ReleasedOrCancelledWorkNeverRunsAndItsCapturesGoAtOnce) {
  struct Case {
    const char* name;
    std::function<CancelablePtr(VirtualDispatcher&, Task)> schedule;
    bool cancelInsteadOfRelease;
  };
  const std::vector<Case> cases = {
      {"delayed task released", [](VirtualDispatcher& d, Task t) { return d.postAfter(1.0, std::move(t)); }, false},
      {"delayed task cancelled", [](VirtualDispatcher& d, Task t) { return d.postAfter(1.0, std::move(t)); }, true},
      {"timer released", [](VirtualDispatcher& d, Task t) -> CancelablePtr { return d.scheduleTimer(1.0, std::move(t)); },
       false},
      {"timer cancelled", [](VirtualDispatcher& d, Task t) -> CancelablePtr { return d.scheduleTimer(1.0, std::move(t)); },
       true},
  };
  for (const auto& c : cases) {
    auto loop = std::make_shared<VirtualDispatcher>();
    int runs = 0;
    int alive = 0;
    auto handle = c.schedule(*loop, [&runs, probe = Probe(alive)] { ++runs; });
    loop->advance(0.5);
    // Half way to the due time exactly one probe is left, the one inside the scheduled closure; a
    // stray copy kept elsewhere would show here.
    EXPECT_EQ(alive, 1) << c.name;
    if (c.cancelInsteadOfRelease) {
      handle->cancel();
    } else {
      handle.reset();
    }
    EXPECT_EQ(alive, 0) << c.name << ": the closure is freed when the handle goes, not at its due time";
    loop->advance(5);
    EXPECT_EQ(runs, 0) << c.name;
    EXPECT_EQ(loop->pendingCount(), 0u) << c.name;
  }
}

TEST(VirtualDispatcherTest, HandleReleasedByItsOwnTaskOrAfterItRanIsHarmless) {
  auto loop = std::make_shared<VirtualDispatcher>();
  int runs = 0;
  CancelablePtr self;
  // The task captures self by reference, since the handle is assigned only after the closure has
  // been built. Resetting it inside the task releases the handle while its own closure is still
  // executing.
  self = loop->postAfter(1.0, [&] {
    ++runs;
    self.reset();  // the running task drops its own handle
  });
  auto later = loop->postAfter(2.0, [&] { ++runs; });
  loop->advance(3);
  EXPECT_EQ(runs, 2);
  later.reset();
  later = loop->scheduleTimer(1.0, [&] { ++runs; });
  loop->advance(1);
  EXPECT_EQ(runs, 3);
  later.reset();
  EXPECT_EQ(runs, 3);
}

TEST(VirtualDispatcherTest, HandleMayOutliveItsDispatcher) {
  int runs = 0;
  CancelablePtr handle;
  TimerPtr timer;
  {
    auto loop = std::make_shared<VirtualDispatcher>();
    handle = loop->postAfter(1.0, [&] { ++runs; });
    timer = loop->scheduleTimer(1.0, [&] { ++runs; });
  }
  // The dispatcher has been destroyed by now, so releasing these handles must not depend on it
  // still being there. Neither task reached its due time, so the count stays 0.
  handle.reset();
  timer.reset();
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace ardenlume::platform
