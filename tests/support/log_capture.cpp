/*
 * Collects log lines in memory while a LogCapture lives, by replacing the global sink and
 * threshold and restoring both in the destructor. Captures must therefore end in reverse order of
 * their creation. Readers take a copy under the sink's mutex, then search it unlocked.
 */
#include "support/log_capture.hpp"

#include <algorithm>
#include <mutex>

namespace ardenlume::testing {

struct LogCapture::Sink final : LogSink {
  void write(LogLevel, const std::string& line) override {
    std::lock_guard lock(mutex);
    lines.push_back(line);
  }
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture(LogLevel threshold)
    : sink_(std::make_shared<Sink>()), previousThreshold_(Log::threshold()) {
  previous_ = Log::setSink(sink_);
  Log::setThreshold(threshold);
}

LogCapture::~LogCapture() {
  Log::setSink(previous_);
  Log::setThreshold(previousThreshold_);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(sink_->mutex);
  return sink_->lines;
}

std::vector<std::string> LogCapture::messages() const {
  std::vector<std::string> out;
  for (const auto& line : lines()) {
    // Cuts at the first " - ", so a message that contains the same separator stays whole; a line
    // without one is kept as it is.
    auto pos = line.find(" - ");
    out.push_back(pos == std::string::npos ? line : line.substr(pos + 3));
  }
  return out;
}

int LogCapture::count(const std::string& message) const {
  auto all = messages();
  return static_cast<int>(std::count(all.begin(), all.end(), message));
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const auto& m : messages()) {
    if (m.find(fragment) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::clear() {
  std::lock_guard lock(sink_->mutex);
  sink_->lines.clear();
}

}  // namespace ardenlume::testing
