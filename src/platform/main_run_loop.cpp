#include "ardenlume/platform/main_run_loop.hpp"

#include <atomic>

namespace ardenlume::platform {
namespace {

class ThreadSerialQueue final : public SerialQueue {
 public:
  explicit ThreadSerialQueue(std::string label) : label_(std::move(label)) {
    worker_ = std::thread([this] { loop(); });
  }
  ~ThreadSerialQueue() override {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_one();
    if (worker_.get_id() == std::this_thread::get_id()) {
      worker_.detach();  // the last reference was dropped by one of our own tasks
    } else {
      worker_.join();
    }
  }
  void async(Task task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
  }
  const std::string& label() const override { return label_; }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // closing and drained
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::string label_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  bool closing_ = false;
  std::thread worker_;
};

class LoopTimer final : public Timer {
 public:
  void invalidate() override { valid_ = false; }
  bool isValid() const override { return valid_; }
  std::atomic<bool> valid_{true};
};

}  // namespace

MainRunLoop::MainRunLoop() : mainThread_(std::this_thread::get_id()) {}
MainRunLoop::~MainRunLoop() = default;

void MainRunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(task));
  }
  wake_.notify_all();
}

void MainRunLoop::postAfter(double seconds, Task task) {
  auto due = std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                 std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
  {
    std::lock_guard lock(mutex_);
    delayed_.emplace(due, std::move(task));
  }
  wake_.notify_all();
}

std::shared_ptr<Timer> MainRunLoop::scheduleTimer(double seconds, Task task) {
  auto timer = std::make_shared<LoopTimer>();
  postAfter(seconds, [timer, task = std::move(task)] {
    if (!timer->isValid()) return;
    timer->invalidate();
    task();
  });
  return timer;
}

std::shared_ptr<SerialQueue> MainRunLoop::makeSerialQueue(const std::string& label) {
  return std::make_shared<ThreadSerialQueue>(label);
}

bool MainRunLoop::isMainThread() const {
  std::lock_guard lock(mutex_);
  return std::this_thread::get_id() == mainThread_;
}

bool MainRunLoop::runOne(std::unique_lock<std::mutex>& lock, bool wait, TimePoint deadline) {
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    while (!delayed_.empty() && delayed_.begin()->first <= now) {
      ready_.push_back(std::move(delayed_.begin()->second));
      delayed_.erase(delayed_.begin());
    }
    if (!ready_.empty()) {
      Task task = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      task();
      lock.lock();
      return true;
    }
    if (!wait || stopped_ || now >= deadline) return false;
    TimePoint until = deadline;
    if (!delayed_.empty() && delayed_.begin()->first < until) until = delayed_.begin()->first;
    wake_.wait_until(lock, until);
  }
}

void MainRunLoop::run() {
  std::unique_lock lock(mutex_);
  mainThread_ = std::this_thread::get_id();
  stopped_ = false;
  while (!stopped_) runOne(lock, true, TimePoint::max());
}

bool MainRunLoop::runUntil(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  std::unique_lock lock(mutex_);
  mainThread_ = std::this_thread::get_id();
  for (;;) {
    lock.unlock();
    bool done = predicate();
    lock.lock();
    if (done) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    runOne(lock, true, deadline);
  }
}

int MainRunLoop::runPending() {
  std::unique_lock lock(mutex_);
  mainThread_ = std::this_thread::get_id();
  int count = 0;
  // Only what is due now: tasks posted by these tasks wait for the next pump.
  std::size_t budget = ready_.size() + delayed_.size();
  while (budget-- > 0 && runOne(lock, false, TimePoint::min())) ++count;
  return count;
}

void MainRunLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  wake_.notify_all();
}

}  // namespace ardenlume::platform
