#pragma once
// Date formatting and parsing by Unicode date-pattern letters, always in the
// Gregorian calendar with ASCII digits and in the process's time zone (TZ),
// whatever the locale. Supported letters: y yy yyyy, M MM, d dd, H HH, m mm,
// s ss, S... (fraction), Z (offset as +HHMM); text in single quotes and any
// other character stand for themselves.
//
// Two-digit years ("yy") are placed in the century that puts them within the
// 80 years before and the 20 years after the reference date. This one window
// is used everywhere the kit reads a two-digit year.

#include <optional>
#include <string>
#include <string_view>

#include "ardenlume/platform/clock.hpp"

namespace ardenlume::platform {

[[nodiscard]] std::string formatDate(Date date, std::string_view pattern);

// The date the text stands for, or nothing when it does not match the pattern
// exactly (every field present, in range, and a real calendar day). Fields the
// pattern lacks are taken from midnight of 1 January 2000 local time.
[[nodiscard]] std::optional<Date> parseDate(std::string_view text, std::string_view pattern,
                                            Date reference = std::chrono::system_clock::now());

// The local time zone's offset from UTC at `date`, in seconds.
[[nodiscard]] long utcOffsetSeconds(Date date);

}  // namespace ardenlume::platform
