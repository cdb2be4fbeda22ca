#include "ardenlume/platform/main_run_loop.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/scheduled_timer.hpp"

namespace ardenlume::platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using TimePoint = SteadyClock::time_point;

// What a serial queue's worker thread shares with the queue's owners. The
// worker holds it too, so the last owner may go at any time, from any thread.
struct QueueState {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<Task> tasks;
  bool closing = false;
};

void serveQueue(const std::shared_ptr<QueueState>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->closing || !state->tasks.empty(); });
    if (state->tasks.empty()) return;  // released and drained
    Task task = std::move(state->tasks.front());
    state->tasks.pop_front();
    lock.unlock();
    task();
    task = nullptr;  // its captures may post or release queues: not under the lock
    lock.lock();
  }
}

class ThreadSerialQueue final : public SerialQueue {
 public:
  explicit ThreadSerialQueue(std::string label) : label_(std::move(label)), state_(std::make_shared<QueueState>()) {
    std::thread([state = state_] { serveQueue(state); }).detach();
  }
  ~ThreadSerialQueue() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->closing = true;
    }
    state_->wake.notify_one();
  }
  void async(Task task) override {
    {
      std::lock_guard lock(state_->mutex);
      state_->tasks.push_back(std::move(task));
    }
    state_->wake.notify_one();
  }
  const std::string& label() const override { return label_; }

 private:
  const std::string label_;
  std::shared_ptr<QueueState> state_;
};

}  // namespace

struct MainRunLoop::State {
  using Key = std::pair<TimePoint, std::uint64_t>;

  mutable std::mutex mutex;
  std::condition_variable wake;
  std::map<Key, Task> delayed;
  std::deque<Task> ready;
  std::uint64_t sequence = 0;
  bool stopped = false;
  std::thread::id mainThread = std::this_thread::get_id();

  // Takes the delayed task out if it has not started; it is destroyed by the
  // caller, outside the lock.
  Task take(const Key& key) {
    std::lock_guard lock(mutex);
    auto it = delayed.find(key);
    if (it == delayed.end()) return nullptr;
    Task task = std::move(it->second);
    delayed.erase(it);
    return task;
  }

  bool runOne(std::unique_lock<std::mutex>& lock, bool wait, TimePoint deadline) {
    for (;;) {
      auto now = SteadyClock::now();
      while (!delayed.empty() && delayed.begin()->first.first <= now) {
        ready.push_back(std::move(delayed.begin()->second));
        delayed.erase(delayed.begin());
      }
      if (!ready.empty()) {
        Task task = std::move(ready.front());
        ready.pop_front();
        lock.unlock();
        task();
        task = nullptr;  // a task's captures may post here when they go
        lock.lock();
        return true;
      }
      if (!wait || stopped || now >= deadline) return false;
      TimePoint until = deadline;
      if (!delayed.empty() && delayed.begin()->first.first < until) until = delayed.begin()->first.first;
      wake.wait_until(lock, until);
    }
  }
};

MainRunLoop::MainRunLoop() : state_(std::make_shared<State>()) {}

MainRunLoop::~MainRunLoop() {
  // Tasks still waiting go with their captures outside the lock.
  std::map<State::Key, Task> delayed;
  std::deque<Task> ready;
  {
    std::lock_guard lock(state_->mutex);
    delayed.swap(state_->delayed);
    ready.swap(state_->ready);
  }
}

void MainRunLoop::post(Task task) {
  {
    std::lock_guard lock(state_->mutex);
    state_->ready.push_back(std::move(task));
  }
  state_->wake.notify_all();
}

CancelablePtr MainRunLoop::postAfter(double seconds, Task task) {
  if (!(seconds > 0)) seconds = 0;  // NaN too
  const auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                            std::chrono::duration<double>(std::min(seconds, 1e9)));
  // The flag stops a task that is already on its way out of the waiting list.
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  State::Key key;
  {
    std::lock_guard lock(state_->mutex);
    key = {due, state_->sequence++};
    state_->delayed.emplace(key, [cancelled, task = std::move(task)] {
      if (!cancelled->load()) task();
    });
  }
  state_->wake.notify_all();
  std::weak_ptr<State> weak = state_;
  return makeCancelable([weak, key, cancelled] {
    cancelled->store(true);
    if (auto state = weak.lock()) state->take(key);  // destroyed here, outside the lock
  });
}

TimerPtr MainRunLoop::scheduleTimer(double seconds, Task task) {
  return ScheduledTimer::start(*this, seconds, std::move(task));
}

std::shared_ptr<SerialQueue> MainRunLoop::makeSerialQueue(const std::string& label) {
  return std::make_shared<ThreadSerialQueue>(label);
}

bool MainRunLoop::isMainThread() const {
  std::lock_guard lock(state_->mutex);
  return std::this_thread::get_id() == state_->mainThread;
}

void MainRunLoop::run() {
  std::unique_lock lock(state_->mutex);
  state_->mainThread = std::this_thread::get_id();
  state_->stopped = false;
  while (!state_->stopped) state_->runOne(lock, true, TimePoint::max());
}

bool MainRunLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto deadline = SteadyClock::now() + timeout;
  std::unique_lock lock(state_->mutex);
  state_->mainThread = std::this_thread::get_id();
  for (;;) {
    lock.unlock();
    bool done = predicate();
    lock.lock();
    if (done) return true;
    if (SteadyClock::now() >= deadline) return false;
    state_->runOne(lock, true, deadline);
  }
}

int MainRunLoop::runPending() {
  std::unique_lock lock(state_->mutex);
  state_->mainThread = std::this_thread::get_id();
  int count = 0;
  // Only what is due now: tasks posted by these tasks wait for the next pump.
  std::size_t budget = state_->ready.size() + state_->delayed.size();
  while (budget-- > 0 && state_->runOne(lock, false, TimePoint::min())) ++count;
  return count;
}

void MainRunLoop::stop() {
  {
    std::lock_guard lock(state_->mutex);
    state_->stopped = true;
  }
  state_->wake.notify_all();
}

}  // namespace ardenlume::platform
