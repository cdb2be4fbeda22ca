#pragma once
// The production dispatcher. The host's main thread either calls `run()` (and
// `stop()` from a task to leave it) or pumps `runPending()` from its own event
// loop. Serial queues each own one worker thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume::platform {

class ARDENLUME_EXPORT MainRunLoop final : public Dispatcher, public std::enable_shared_from_this<MainRunLoop> {
 public:
  MainRunLoop();
  ~MainRunLoop() override;

  void post(Task task) override;
  void postAfter(double seconds, Task task) override;
  [[nodiscard]] std::shared_ptr<Timer> scheduleTimer(double seconds, Task task) override;
  [[nodiscard]] std::shared_ptr<SerialQueue> makeSerialQueue(const std::string& label) override;
  [[nodiscard]] bool isMainThread() const override;

  // Runs tasks on the calling thread, which becomes the main thread, until stop().
  void run();
  // Runs until `predicate` holds or `timeout` passes; true when it held.
  bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Runs the tasks that are due now, without waiting; returns how many ran.
  int runPending();
  void stop();

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  bool runOne(std::unique_lock<std::mutex>& lock, bool wait, TimePoint deadline);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::multimap<TimePoint, Task> delayed_;
  std::deque<Task> ready_;
  bool stopped_ = false;
  std::thread::id mainThread_;
};

}  // namespace ardenlume::platform
