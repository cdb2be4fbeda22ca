/*
 * Converts between raw chip bytes and text: hexadecimal in both directions, and checked decoding
 * of UTF-8 and UTF-16LE. Decoders return nothing on bad input instead of a partial text, which
 * lets the parsers keep a field unset. The tag formatter goes through the same hexadecimal writer,
 * so dumps share one digit style.
 */
#include "passport/chip_bytes.hpp"

#include <unicode/ustring.h>

#include "public/text_case.hpp"

namespace ardenlume {

std::string hexUpper(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (auto byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

// Empty input gives an empty array, not a failure. "ABC" gives AB 0C, since the last digit stands
// alone as a low nibble.
std::optional<Bytes> bytesFromHex(std::string_view hex) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  Bytes bytes;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = digit(hex[i]);
    if (high < 0) return std::nullopt;
    if (i + 1 == hex.size()) {
      bytes.push_back(static_cast<std::uint8_t>(high));
      break;
    }
    const int low = digit(hex[i + 1]);
    if (low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return bytes;
}

std::optional<std::string> utf8Text(std::span<const std::uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  if (!text::isValidUtf8(text)) return std::nullopt;
  return text;
}

std::optional<std::string> utf16leText(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The low byte comes first: 27 06 becomes the unit 0x0627.
    units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // This first call has no buffer and just measures the UTF-8 length. ICU reports that as a buffer
  // overflow, so this one error is expected, while others such as an unpaired surrogate mean
  // failure.
  u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  std::string text(static_cast<std::size_t>(length), '\0');
  // ICU functions return at once when the status passed in is already a failure, so the overflow
  // from measuring must be cleared.
  status = U_ZERO_ERROR;
  // The buffer has exactly the measured length and no room for a terminator, which ICU treats as a
  // warning and not as a failure.
  u_strToUTF8(text.data(), length, nullptr, units.data(), static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  return text;
}

}  // namespace ardenlume

namespace ardenlume {

// Handles tags of one or two bytes, the sizes readNextTag yields; higher bits would be cut off by
// the casts.
std::string tagHex(int tag) {
  if (tag > 0xFF) {
    const std::uint8_t bytes[] = {static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag & 0xFF)};
    return hexUpper(bytes);
  }
  const std::uint8_t byte = static_cast<std::uint8_t>(tag);
  return hexUpper(std::span<const std::uint8_t>(&byte, 1));
}

}  // namespace ardenlume
