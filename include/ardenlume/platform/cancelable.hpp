#pragma once
// Owned handles on asynchronous work. Every asynchronous platform operation
// (delayed task, timer, HTTP transfer, camera stream, recognition request)
// returns one: releasing it, or calling `cancel`, guarantees that the
// operation's completion does not start afterwards, and work still in flight
// is abandoned. Neither ever blocks or waits on a worker.
//
// Cancel on the thread the completion runs on (the main run loop for most
// operations) to be sure it is not running at that very moment.

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace ardenlume::platform {

class Cancelable {
 public:
  virtual ~Cancelable() = default;
  Cancelable() = default;
  Cancelable(const Cancelable&) = delete;
  Cancelable& operator=(const Cancelable&) = delete;
  virtual void cancel() = 0;
};

using CancelablePtr = std::unique_ptr<Cancelable>;

// A handle that runs `onCancel` once, on `cancel` or on release.
class CancelOnRelease final : public Cancelable {
 public:
  explicit CancelOnRelease(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
  ~CancelOnRelease() override { CancelOnRelease::cancel(); }
  void cancel() override {
    if (auto action = std::exchange(onCancel_, nullptr)) action();
  }

 private:
  std::function<void()> onCancel_;
};

[[nodiscard]] inline CancelablePtr makeCancelable(std::function<void()> onCancel = {}) {
  return std::make_unique<CancelOnRelease>(std::move(onCancel));
}

// A completion that runs at most once and never after `cancel`. Shared by a
// handle (which cancels) and the worker (which completes); safe from any thread.
template <typename... Args>
class PendingCompletion {
 public:
  using Function = std::function<void(Args...)>;
  explicit PendingCompletion(Function completion) : completion_(std::move(completion)) {}

  // Runs the completion unless cancelled or already run; false when it did not run.
  bool complete(Args... args) {
    Function completion;
    {
      std::lock_guard lock(mutex_);
      completion = std::exchange(completion_, nullptr);
    }
    if (!completion) return false;
    // Moved out first: running it may release the handle and this object.
    completion(std::forward<Args>(args)...);
    return true;
  }

  // Drops the completion (and what it captured) outside the lock.
  void cancel() {
    Function dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(completion_);
    cancelled_ = true;
  }

  [[nodiscard]] bool isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
  }

 private:
  mutable std::mutex mutex_;
  Function completion_;
  bool cancelled_ = false;
};

}  // namespace ardenlume::platform
