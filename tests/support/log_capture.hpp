#pragma once
// Captures the kit's log lines for the life of the object and restores the
// logger's threshold and sink afterwards.

#include <memory>
#include <string>
#include <vector>

#include "logging/log.hpp"

namespace ardenlume::testing {

class LogCapture {
 public:
  explicit LogCapture(LogLevel threshold = LogLevel::verbose);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Whole lines, time stamp included.
  [[nodiscard]] std::vector<std::string> lines() const;
  // The messages, without the time stamp and " - ".
  [[nodiscard]] std::vector<std::string> messages() const;
  [[nodiscard]] int count(const std::string& message) const;
  [[nodiscard]] bool contains(const std::string& fragment) const;
  void clear();

 private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
  std::shared_ptr<LogSink> previous_;
  LogLevel previousThreshold_;
};

}  // namespace ardenlume::testing
