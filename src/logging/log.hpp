#pragma once
// The kit's one logging facility. A line is "<time> - <message>" with the time
// as "y-MM-dd H:m:ss.SSSS" in local time, printed when its level reaches the
// process-wide threshold. Messages are built only when the line is printed.
// Keys and other secrets are never passed here.

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "ardenlume/log_level.hpp"
#include "ardenlume/log_sink.hpp"

namespace ardenlume {

class Log {
 public:
  Log() = delete;

  // `message` is a text or a callable producing one; a callable is invoked at
  // most once, and only when the line is printed.
  template <typename Message>
  static void log(LogLevel level, Message&& message) {
    if (!shouldPrint(level)) return;
    if constexpr (std::is_invocable_v<Message>) {
      emit(level, std::string(std::forward<Message>(message)()));
    } else {
      emit(level, std::string(std::forward<Message>(message)));
    }
  }

  static void verbose(std::string_view m) { log(LogLevel::verbose, m); }
  static void debug(std::string_view m) { log(LogLevel::debug, m); }
  static void info(std::string_view m) { log(LogLevel::info, m); }
  static void error(std::string_view m) { log(LogLevel::error, m); }

  [[nodiscard]] static LogLevel threshold() { return static_cast<LogLevel>(threshold_.load(std::memory_order_relaxed)); }
  static void setThreshold(LogLevel level) { threshold_.store(static_cast<int>(level), std::memory_order_relaxed); }
  [[nodiscard]] static bool shouldPrint(LogLevel level) {
    return level != LogLevel::release && static_cast<int>(level) >= threshold_.load(std::memory_order_relaxed);
  }

  // Replaces the sink (nullptr restores standard output); returns the old
  // one. Hosts reach this through setLogSink.
  static std::shared_ptr<LogSink> setSink(std::shared_ptr<LogSink> sink);

 private:
  static void emit(LogLevel level, const std::string& message);
  static std::atomic<int> threshold_;
};

}  // namespace ardenlume
