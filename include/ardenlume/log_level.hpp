#pragma once

#include <array>
#include <optional>

namespace ardenlume {

// Logging levels, ordered by raw value. `release` is a threshold only: a line
// of that level is never printed, and as threshold it silences every line.
enum class LogLevel : int { verbose = 0, debug = 1, info = 2, warning = 3, error = 4, release = 5 };

inline constexpr std::array<LogLevel, 6> kAllLogLevels = {
    LogLevel::verbose, LogLevel::debug, LogLevel::info, LogLevel::warning, LogLevel::error, LogLevel::release};

[[nodiscard]] constexpr std::optional<LogLevel> logLevelFromRaw(int raw) {
  if (raw < 0 || raw > 5) return std::nullopt;
  return static_cast<LogLevel>(raw);
}

}  // namespace ardenlume
