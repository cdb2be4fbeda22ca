// The production run loop and its serial queues, on real threads.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include "ardenlume/platform/main_run_loop.hpp"
#include "extensions/delay.hpp"
#include "support/run_until.hpp"

namespace ardenlume::platform {
namespace {

using std::chrono::minutes;

// Something that owns a serial queue, as a camera view does.
struct QueueOwner {
  std::shared_ptr<SerialQueue> queue;
};

// The first task must be the one that destroys the queue, on the queue's own thread. A queue that
// joined its thread or threw away its backlog on destruction would hang or leave `ran` at 1; both
// tasks have to run, giving 2.
TEST(MainRunLoopTest, QueueReleasedByItsOwnLastTaskKeepsServingItsQueuedTasks) {
  auto loop = std::make_shared<MainRunLoop>();
  auto owner = std::make_shared<QueueOwner>();
  owner->queue = loop->makeSerialQueue("camera.session");
  std::promise<void> ownerDropped;
  auto dropped = ownerDropped.get_future().share();
  std::atomic<int> ran{0};
  bool done = false;
  // The first task holds the last reference to its own queue once the test
  // lets go, and drops it on the queue's thread.
  owner->queue->async([keep = owner, dropped, &ran]() mutable {
    dropped.wait();
    keep.reset();
    ++ran;
  });
  // Queued before the owner is let go, so it is already waiting when the queue object dies. `done`
  // can be a plain bool because it is set by a task posted to the loop, not on the queue's thread.
  owner->queue->async([&ran, loop, &done] {
    ++ran;
    loop->post([&done] { done = true; });
  });
  // The reset has to come before the promise is fulfilled. The other way round, the task could
  // drop its copy first and the last reference would go on the test's thread.
  owner.reset();
  ownerDropped.set_value();
  ASSERT_TRUE(testing::eventually(*loop, [&] { return done; }));
  EXPECT_EQ(ran.load(), 2);
}

// All three are given up before the loop first runs, so none can fire early; the test covers
// dropping a handle as well as calling `cancel()`.
TEST(MainRunLoopTest, ReleasedDelayedTaskAndTimerNeverRun) {
  auto loop = std::make_shared<MainRunLoop>();
  int fired = 0;
  auto task = loop->postAfter(0.02, [&] { ++fired; });
  auto timer = loop->scheduleTimer(0.02, [&] { ++fired; });
  auto cancelled = loop->postAfter(0.02, [&] { ++fired; });
  task.reset();
  timer.reset();
  cancelled->cancel();
  bool sentinel = false;
  // Due at 0.1 s, well after the 0.02 s of the others, so once it has run each of them would have
  // had its turn.
  auto last = loop->postAfter(0.1, [&] { sentinel = true; });
  ASSERT_TRUE(loop->runUntil([&] { return sentinel; }, minutes(2)));
  EXPECT_EQ(fired, 0);
}

TEST(MainRunLoopTest, TimerFiresOnceOnTheMainThread) {
  auto loop = std::make_shared<MainRunLoop>();
  int fired = 0;
  bool onMain = false;
  auto timer = loop->scheduleTimer(0.01, [&] {
    ++fired;
    onMain = loop->isMainThread();
  });
  ASSERT_TRUE(loop->runUntil([&] { return fired > 0; }, minutes(2)));
  EXPECT_TRUE(onMain);
  EXPECT_FALSE(timer->isValid());
}

// Posts to the loop from its destructor, as a closure's captures may.
struct PostsWhenDestroyed {
  std::shared_ptr<MainRunLoop> loop;
  bool* posted;
  ~PostsWhenDestroyed() {
    // The pointer is copied into the task because `this` is gone by the time the task runs.
    loop->post([posted = posted] { *posted = true; });
  }
};

TEST(MainRunLoopTest, TaskWhoseCapturesPostWhenDestroyedDoesNotDeadlock) {
  auto loop = std::make_shared<MainRunLoop>();
  bool posted = false;
  loop->post([captured = std::make_shared<PostsWhenDestroyed>(PostsWhenDestroyed{loop, &posted})] {});
  EXPECT_TRUE(loop->runUntil([&] { return posted; }, minutes(2)));
}

TEST(MainRunLoopTest, DelayOnABackgroundQueueWhoseWorkPostsBackDoesNotDeadlock) {
  auto loop = std::make_shared<MainRunLoop>();
  // Atomic because the queue's thread writes it and the test's thread reads it; `back` is written
  // by a task on the loop.
  std::atomic<bool> onQueue{false};
  bool back = false;
  auto handle = delay(*loop, 0.01, QualityOfService::utility, [&, loop] {
    onQueue = !loop->isMainThread();
    loop->post([&back] { back = true; });
  });
  ASSERT_TRUE(loop->runUntil([&] { return back; }, minutes(2)));
  EXPECT_TRUE(onQueue.load());
}

TEST(MainRunLoopTest, ReleasingAQueueWithABusyTaskReturnsAtOnce) {
  auto loop = std::make_shared<MainRunLoop>();
  auto queue = loop->makeSerialQueue("busy");
  std::promise<void> release;
  auto released = release.get_future().share();
  std::atomic<bool> finished{false};
  queue->async([released, &finished] {
    released.wait();
    finished = true;
  });
  const auto start = std::chrono::steady_clock::now();
  // The task cannot finish until the promise is fulfilled further down, so a release that joined
  // the worker would hang here.
  queue.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(50)) << "the release waited for the worker";
  EXPECT_FALSE(finished.load());
  release.set_value();
  // Waiting also keeps `finished` alive until the task, which holds it by reference, has written
  // to it.
  EXPECT_TRUE(testing::eventually(*loop, [&] { return finished.load(); }));
}

}  // namespace
}  // namespace ardenlume::platform
