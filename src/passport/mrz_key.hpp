#pragma once
// The check digit of the machine-readable zone.

#include <string>

namespace ardenlume {

// Weights 7, 3, 1 over "0"-"9", "A"-"Z" (10-35), "<" and " " (both 0); a
// character outside that table makes the whole digit 0.
[[nodiscard]] int mrzCheckDigit(const std::string& text);

}  // namespace ardenlume
