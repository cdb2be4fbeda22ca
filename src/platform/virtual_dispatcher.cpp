/*
 * Runs posted tasks against a clock that moves only in advance(), so timed code can be stepped
 * through without real waiting. Plain posts, delayed posts and serial queues all end in enqueue(),
 * which files the task under its due time and a sequence number. runNextDue() takes the front
 * entry once it is due and runs it on the calling thread; runUntilIdle() and advance() are loops
 * around it. One mutex guards the task map and the clock, and it is released before a task runs,
 * so a task may itself post, cancel or read the time.
 */
#include "ardenlume/platform/virtual_dispatcher.hpp"

#include "platform/scheduled_timer.hpp"

namespace ardenlume::platform {
namespace {

std::chrono::system_clock::duration toDuration(double seconds) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  // The cap keeps the conversion to integer clock ticks in range: with nanosecond ticks 1e9
  // seconds are 1e18, below the 64-bit limit of about 9.2e18.
  if (seconds > 1e9) seconds = 1e9;
  return std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(seconds));
}

class VirtualQueue final : public SerialQueue {
 public:
  VirtualQueue(std::weak_ptr<VirtualDispatcher> owner, std::string label, std::function<void(const std::string&, Task)> post)
      : owner_(std::move(owner)), label_(std::move(label)), post_(std::move(post)) {}
  void async(Task task) override {
    if (owner_.lock()) post_(label_, std::move(task));
  }
  const std::string& label() const override { return label_; }

 private:
  std::weak_ptr<VirtualDispatcher> owner_;
  std::string label_;
  std::function<void(const std::string&, Task)> post_;
};

}  // namespace

VirtualDispatcher::VirtualDispatcher(Date start) : start_(start), now_(start) {}

VirtualDispatcher::Key VirtualDispatcher::enqueue(Date due, std::string queue, Task task) {
  std::lock_guard lock(mutex_);
  // The sequence number makes each key unique and keeps tasks with the same due time in the order
  // they were posted.
  const Key key{due, sequence_++};
  tasks_.emplace(key, Entry{std::move(queue), std::move(task)});
  return key;
}

Date VirtualDispatcher::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::size_t VirtualDispatcher::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void VirtualDispatcher::post(Task task) { enqueue(now(), "", std::move(task)); }

CancelablePtr VirtualDispatcher::postAfter(double seconds, Task task) {
  const Key key = enqueue(now() + toDuration(seconds), "", std::move(task));
  // Works only while a shared_ptr owns the dispatcher; otherwise the weak pointer is empty and
  // cancelling does nothing.
  std::weak_ptr<VirtualDispatcher> weak = weak_from_this();
  return makeCancelable([weak, key] {
    auto self = weak.lock();
    if (!self) return;
    Entry dropped;  // destroyed after the lock is released
    // Taken after `dropped` is declared, so it is released first: destructors of captured objects
    // may then call back into the dispatcher.
    std::lock_guard lock(self->mutex_);
    auto it = self->tasks_.find(key);
    if (it == self->tasks_.end()) return;  // already run
    dropped = std::move(it->second);
    self->tasks_.erase(it);
  });
}

TimerPtr VirtualDispatcher::scheduleTimer(double seconds, Task task) {
  return ScheduledTimer::start(*this, seconds, std::move(task));
}

std::shared_ptr<SerialQueue> VirtualDispatcher::makeSerialQueue(const std::string& label) {
  std::weak_ptr<VirtualDispatcher> weak = weak_from_this();
  VirtualDispatcher* self = this;
  return std::make_shared<VirtualQueue>(weak, label, [self](const std::string& queue, Task task) {
    self->enqueue(self->now(), queue, std::move(task));
  });
}

bool VirtualDispatcher::runNextDue() {
  Entry entry;
  {
    std::lock_guard lock(mutex_);
    auto it = tasks_.begin();
    if (it == tasks_.end() || it->first.first > now_) return false;
    entry = std::move(it->second);
    tasks_.erase(it);
  }
  // Saved and restored, not cleared, so a task that drives the dispatcher itself finds its own
  // label again afterwards.
  std::string previous = std::exchange(currentQueue_, entry.queue);
  entry.task();
  currentQueue_ = std::move(previous);
  return true;
}

// Also runs what the tasks post without delay while it loops, so a task that keeps reposting
// itself keeps this from returning.
int VirtualDispatcher::runUntilIdle() {
  int count = 0;
  while (runNextDue()) ++count;
  return count;
}

// Stops at each due time on the way. With tasks due at 1 s and 3 s, advance(2) from 0 sets the
// clock to 1, runs the first task, then sets it to 2 and leaves the second pending.
void VirtualDispatcher::advance(double seconds) {
  const Date target = now() + toDuration(seconds);
  runUntilIdle();
  // Moves the clock to the next task due by `target`; false when none is.
  auto stepToNextDue = [&] {
    std::lock_guard lock(mutex_);
    if (tasks_.empty() || tasks_.begin()->first.first > target) return false;
    // max() keeps the clock from stepping back when the front task was due earlier than now.
    now_ = std::max(now_, tasks_.begin()->first.first);
    return true;
  };
  while (stepToNextDue()) runUntilIdle();
  {
    std::lock_guard lock(mutex_);
    now_ = target;
  }
  runUntilIdle();
}

double VirtualDispatcher::elapsed() const {
  return std::chrono::duration<double>(now() - start_).count();
}

}  // namespace ardenlume::platform
