#pragma once
// Wall-clock time. Local time is always the process's time zone (TZ), and
// dates are Gregorian with ASCII digits whatever the locale.

#include <chrono>

#include "ardenlume/export.hpp"

namespace ardenlume {

using Date = std::chrono::system_clock::time_point;

namespace platform {

class ARDENLUME_EXPORT Clock {
 public:
  virtual ~Clock() = default;
  [[nodiscard]] virtual Date now() const = 0;
};

// The system clock.
class ARDENLUME_EXPORT SystemClock final : public Clock {
 public:
  [[nodiscard]] Date now() const override { return std::chrono::system_clock::now(); }
};

}  // namespace platform
}  // namespace ardenlume
