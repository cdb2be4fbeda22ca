#pragma once
// A deterministic dispatcher on a virtual clock, for tests. Nothing runs until
// the test drives it: `runUntilIdle` runs every ready task (main loop and
// serial queues, in posting order); `advance` moves the clock forward and runs
// what falls due, in due order. No real time passes and no thread is started.
// A released handle of a delayed task removes the task at once. Tasks may be
// posted from any thread (a real transport's worker does); they still run
// only on the thread that drives the dispatcher.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume::platform {

class ARDENLUME_EXPORT VirtualDispatcher final : public Dispatcher,
                                public Clock,
                                public std::enable_shared_from_this<VirtualDispatcher> {
 public:
  // `start` is the clock's reading before any advance.
  explicit VirtualDispatcher(Date start = Date{std::chrono::seconds{1'800'000'000}});

  void post(Task task) override;
  [[nodiscard]] CancelablePtr postAfter(double seconds, Task task) override;
  [[nodiscard]] TimerPtr scheduleTimer(double seconds, Task task) override;
  [[nodiscard]] std::shared_ptr<SerialQueue> makeSerialQueue(const std::string& label) override;
  [[nodiscard]] bool isMainThread() const override { return currentQueue_.empty(); }
  [[nodiscard]] Date now() const override;

  // Runs ready tasks until none is left; returns how many ran.
  int runUntilIdle();
  // Moves the clock by `seconds`, running every task due on the way at its due time.
  void advance(double seconds);
  // Seconds since the start.
  [[nodiscard]] double elapsed() const;
  // The label of the serial queue whose task is running, empty on the main loop.
  [[nodiscard]] const std::string& currentQueue() const { return currentQueue_; }
  [[nodiscard]] std::size_t pendingCount() const;

 private:
  struct Entry {
    std::string queue;  // empty for the main loop
    Task task;
  };
  // Keyed by (due time, posting order) so equal due times keep their order.
  using Key = std::pair<Date, std::uint64_t>;
  Key enqueue(Date due, std::string queue, Task task);
  bool runNextDue();

  mutable std::mutex mutex_;  // guards the clock, the order and the tasks
  Date start_;
  Date now_;
  std::uint64_t sequence_ = 0;
  std::map<Key, Entry> tasks_;
  std::string currentQueue_;
};

}  // namespace ardenlume::platform
