/*
 * Formats log lines and passes them to one process-wide sink, which is standard output until a
 * host replaces it. A mutex guards the sink pointer but is not held during write(), so a sink may
 * log or be replaced from within write() without deadlock. In return, a sink must cope with
 * concurrent calls.
 */
#include "logging/log.hpp"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/date_format.hpp"

namespace ardenlume {

std::atomic<int> Log::threshold_{static_cast<int>(LogLevel::info)};

namespace {

class StdoutSink final : public LogSink {
 public:
  void write(LogLevel, const std::string& line) override {
    // One fwrite per line keeps lines whole when threads interleave.
    std::string withNewline = line + "\n";
    std::fwrite(withNewline.data(), 1, withNewline.size(), stdout);
    std::fflush(stdout);
  }
};

std::mutex& sinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<LogSink>& currentSink() {
  static std::shared_ptr<LogSink> sink = std::make_shared<StdoutSink>();
  return sink;
}

}  // namespace

std::shared_ptr<LogSink> Log::setSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(sinkMutex());
  // Null is never stored, so emit() can use the sink unchecked.
  if (!sink) sink = std::make_shared<StdoutSink>();
  return std::exchange(currentSink(), std::move(sink));
}

std::shared_ptr<LogSink> setLogSink(std::shared_ptr<LogSink> sink) { return Log::setSink(std::move(sink)); }

void Log::emit(LogLevel level, const std::string& message) {
  std::string line = platform::formatDate(std::chrono::system_clock::now(), "y-MM-dd H:m:ss.SSSS");
  line += " - ";
  line += message;
  // This copy keeps the sink alive if another thread replaces it meanwhile.
  std::shared_ptr<LogSink> sink;
  {
    std::lock_guard lock(sinkMutex());
    sink = currentSink();
  }
  sink->write(level, line);
}

}  // namespace ardenlume
