/*
 * Converts between seconds and other units of time, with seconds as the common base. Each unit
 * name is overloaded: without an argument it reads the stored seconds in that unit, and as a
 * static call with a count it gives seconds as a plain double, not a TimeInterval. So
 * TimeInterval{90}.minutes() is 1.5 and TimeInterval::minutes(1.5) is 90.
 */
#pragma once
// Time-unit conversions on counts of seconds.

#include "ardenlume/export.hpp"

namespace ardenlume {

struct ARDENLUME_EXPORT TimeInterval {
  static constexpr double secondsPerDay = 86400;
  static constexpr double secondsPerHour = 3600;
  static constexpr double secondsPerMinute = 60;
  static constexpr double millisecondsPerSecond = 1000;
  static constexpr double microsecondsPerSecond = 1000000;
  static constexpr double nanosecondsPerSecond = 1000000000;

  // No range is enforced; negative and fractional values convert by the same arithmetic.
  double value = 0;  // seconds

  // The value, in seconds, given in the named unit.
  [[nodiscard]] constexpr double days() const { return value / secondsPerDay; }
  [[nodiscard]] constexpr double hours() const { return value / secondsPerHour; }
  [[nodiscard]] constexpr double minutes() const { return value / secondsPerMinute; }
  [[nodiscard]] constexpr double seconds() const { return value; }
  [[nodiscard]] constexpr double milliseconds() const { return value * millisecondsPerSecond; }
  [[nodiscard]] constexpr double microseconds() const { return value * microsecondsPerSecond; }
  [[nodiscard]] constexpr double nanoseconds() const { return value * nanosecondsPerSecond; }

  // A count of the named unit, in seconds.
  [[nodiscard]] static constexpr double days(double n) { return n * secondsPerDay; }
  [[nodiscard]] static constexpr double hours(double n) { return n * secondsPerHour; }
  [[nodiscard]] static constexpr double minutes(double n) { return n * secondsPerMinute; }
  [[nodiscard]] static constexpr double seconds(double n) { return n; }
  // Units below a second divide where the larger ones multiply, because their constants count
  // parts per second: milliseconds(250) is 250 / 1000 = 0.25.
  [[nodiscard]] static constexpr double milliseconds(double n) { return n / millisecondsPerSecond; }
  [[nodiscard]] static constexpr double microseconds(double n) { return n / microsecondsPerSecond; }
  [[nodiscard]] static constexpr double nanoseconds(double n) { return n / nanosecondsPerSecond; }
};

}  // namespace ardenlume
