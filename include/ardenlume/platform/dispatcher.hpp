#pragma once
// Dispatch: the main run loop, serial queues and one-shot timers. Everything
// the kit says runs "on the main queue" is posted here; kit state lives on the
// main loop and work on other queues posts its result back.

#include <functional>
#include <memory>
#include <string>

#include "ardenlume/export.hpp"

namespace ardenlume::platform {

using Task = std::function<void()>;

// A one-shot timer on the main run loop. After `invalidate` it never fires.
class ARDENLUME_EXPORT Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
  [[nodiscard]] virtual bool isValid() const = 0;
};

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
  // Runs `task` on the main run loop once `seconds` have passed.
  virtual void postAfter(double seconds, Task task) = 0;
  // A non-repeating timer on the main run loop.
  [[nodiscard]] virtual std::shared_ptr<Timer> scheduleTimer(double seconds, Task task) = 0;
  // A new serial queue with the given label.
  [[nodiscard]] virtual std::shared_ptr<SerialQueue> makeSerialQueue(const std::string& label) = 0;
  // True when called from the main run loop.
  [[nodiscard]] virtual bool isMainThread() const = 0;
};

}  // namespace ardenlume::platform
