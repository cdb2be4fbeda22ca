#pragma once
// Byte arrays of chip data and their text forms.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardenlume {

using Bytes = std::vector<std::uint8_t>;

// Upper-case hexadecimal, two digits per byte.
[[nodiscard]] std::string hexUpper(std::span<const std::uint8_t> bytes);
// The bytes of a hexadecimal text read two digits at a time; an odd last digit
// becomes one byte of that digit's value. Nothing when a digit is not hexadecimal.
[[nodiscard]] std::optional<Bytes> bytesFromHex(std::string_view hex);
// The bytes as UTF-8 text, or nothing when they are not valid UTF-8.
[[nodiscard]] std::optional<std::string> utf8Text(std::span<const std::uint8_t> bytes);
// The bytes as UTF-16LE text converted to UTF-8, or nothing when they are not
// valid UTF-16LE (odd length, unpaired surrogates).
[[nodiscard]] std::optional<std::string> utf16leText(std::span<const std::uint8_t> bytes);

}  // namespace ardenlume

namespace ardenlume {

// A tag in upper-case hexadecimal, two digits per byte (0xA0 "A0", 0x5F0E "5F0E").
[[nodiscard]] std::string tagHex(int tag);

}  // namespace ardenlume
