#pragma once
// The production dispatcher. The host's main thread either calls `run()` (and
// `stop()` from a task to leave it) or pumps `runPending()` from its own event
// loop. Serial queues each own one worker thread, which ends by itself once
// its queue is released and drained; nothing here ever joins a worker.

#include <chrono>
#include <functional>
#include <memory>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume::platform {

class ARDENLUME_EXPORT MainRunLoop final : public Dispatcher {
 public:
  MainRunLoop();
  ~MainRunLoop() override;
  MainRunLoop(const MainRunLoop&) = delete;
  MainRunLoop& operator=(const MainRunLoop&) = delete;

  void post(Task task) override;
  [[nodiscard]] CancelablePtr postAfter(double seconds, Task task) override;
  [[nodiscard]] TimerPtr scheduleTimer(double seconds, Task task) override;
  [[nodiscard]] std::shared_ptr<SerialQueue> makeSerialQueue(const std::string& label) override;
  [[nodiscard]] bool isMainThread() const override;

  // Runs tasks on the calling thread, which becomes the main thread, until stop().
  void run();
  // Runs until `predicate` holds or `timeout` passes; true when it held.
  bool runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout);
  // Runs the tasks that are due now, without waiting; returns how many ran.
  int runPending();
  void stop();

  struct State;

 private:
  // Shared with the handles of delayed tasks, which may outlive the loop.
  std::shared_ptr<State> state_;
};

}  // namespace ardenlume::platform
