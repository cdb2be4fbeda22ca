#pragma once
// A one-shot timer made of a delayed task and a validity flag; any
// dispatcher's postAfter serves.

#include <atomic>
#include <memory>

#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume::platform {

class ScheduledTimer final : public Timer {
 public:
  [[nodiscard]] static TimerPtr start(Dispatcher& dispatcher, double seconds, Task task) {
    auto valid = std::make_shared<std::atomic<bool>>(true);
    auto timer = std::unique_ptr<ScheduledTimer>(new ScheduledTimer(valid));
    timer->pending_ = dispatcher.postAfter(seconds, [valid, task = std::move(task)] {
      if (valid->exchange(false)) task();
    });
    return timer;
  }
  ~ScheduledTimer() override { ScheduledTimer::invalidate(); }

  void invalidate() override {
    valid_->store(false);
    if (pending_) pending_->cancel();  // frees what the task holds now, not at its due time
  }
  [[nodiscard]] bool isValid() const override { return valid_->load(); }

 private:
  explicit ScheduledTimer(std::shared_ptr<std::atomic<bool>> valid) : valid_(std::move(valid)) {}
  std::shared_ptr<std::atomic<bool>> valid_;
  CancelablePtr pending_;
};

}  // namespace ardenlume::platform
