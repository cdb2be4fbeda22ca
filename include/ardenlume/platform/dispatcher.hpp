#pragma once
// Dispatch: the main run loop, serial queues and one-shot timers. Everything
// the kit says runs "on the main queue" is posted here; kit state lives on the
// main loop and work on other queues posts its result back.
//
// Delayed tasks and timers return owned handles (cancelable.hpp): release the
// handle and the task never runs. Serial queues own their worker: releasing
// the last owner of a queue, from any thread (one of its own tasks included),
// never waits; tasks already queued still run, then the worker ends.

#include <functional>
#include <memory>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/cancelable.hpp"

namespace ardenlume::platform {

using Task = std::function<void()>;

// A one-shot timer on the main run loop. Released or invalidated, it never fires.
class ARDENLUME_EXPORT Timer : public Cancelable {
 public:
  virtual void invalidate() = 0;
  [[nodiscard]] virtual bool isValid() const = 0;
  void cancel() override { invalidate(); }
};

using TimerPtr = std::unique_ptr<Timer>;

// A serial queue: tasks run one at a time, in the order they were posted.
class ARDENLUME_EXPORT SerialQueue {
 public:
  virtual ~SerialQueue() = default;
  virtual void async(Task task) = 0;
  [[nodiscard]] virtual const std::string& label() const = 0;
};

class ARDENLUME_EXPORT Dispatcher {
 public:
  virtual ~Dispatcher() = default;
  // Runs `task` on the main run loop after the tasks posted before it.
  virtual void post(Task task) = 0;
  // Runs `task` on the main run loop once `seconds` have passed, unless the
  // handle has been released or cancelled by then.
  [[nodiscard]] virtual CancelablePtr postAfter(double seconds, Task task) = 0;
  // A non-repeating timer on the main run loop.
  [[nodiscard]] virtual TimerPtr scheduleTimer(double seconds, Task task) = 0;
  // A new serial queue with the given label.
  [[nodiscard]] virtual std::shared_ptr<SerialQueue> makeSerialQueue(const std::string& label) = 0;
  // True when called from the main run loop.
  [[nodiscard]] virtual bool isMainThread() const = 0;
};

}  // namespace ardenlume::platform
