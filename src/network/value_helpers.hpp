#pragma once
// Small value operations shared by the reply conversions and the chip code.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/clock.hpp"

namespace ardenlume {

// The date a text stands for under a date pattern ("dd/MM/yyyy", "yyyy-MM-dd",
// "yyMMdd"), at midnight local time; nothing for an absent or unmatched text.
[[nodiscard]] std::optional<Date> dateFromString(const std::optional<std::string>& text, const std::string& pattern);

// Pieces of `size` user-perceived characters, the last one possibly shorter.
// `size` must be at least 1.
[[nodiscard]] std::vector<std::string> chunked(const std::string& text, std::size_t size);

// The MRZ laid out in lines: line feeds removed, then 90 characters as three
// lines of 30, 72 as two of 36, 88 as two of 44; anything else as one line.
[[nodiscard]] std::string mrzLineLayout(const std::string& text);

}  // namespace ardenlume
