/*
 * Turns a hexadecimal colour string into red, green and blue between 0 and 1, passing alpha
 * through unchanged.
 */
#include "ardenlume/platform/graphics.hpp"

#include <cctype>
#include <cstdint>
#include <limits>

namespace ardenlume::platform {

Color Color::fromHex(const std::string& hex, double alpha) {
  std::size_t begin = 0, end = hex.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(hex[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(hex[end - 1]))) --end;
  std::string text = hex.substr(begin, end - begin);
  if (!text.empty() && text[0] == '#') text.erase(0, 1);
  std::size_t pos = 0;
  // The prefix is skipped only when a hex digit follows; "0xZZ" instead reads its 0, stops at the
  // x and gives black.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
      std::isxdigit(static_cast<unsigned char>(text[2]))) {
    pos = 2;
  }
  std::uint64_t value = 0;
  for (; pos < text.size() && std::isxdigit(static_cast<unsigned char>(text[pos])); ++pos) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[pos])));
    const std::uint64_t digit = c <= '9' ? static_cast<std::uint64_t>(c - '0') : static_cast<std::uint64_t>(c - 'A' + 10);
    // Above this limit the shift would push out high bits. The saturated value has all its low 24
    // bits set, so such a string gives white.
    if (value > (std::numeric_limits<std::uint64_t>::max() >> 4)) {
      value = std::numeric_limits<std::uint64_t>::max();  // the scanner saturates on overflow
      break;
    }
    value = (value << 4) | digit;
  }
  // Only the low 24 bits count: "#FF8000" gives 1.0, 128/255 and 0, while "FFF" is 0x000FFF, so 0,
  // 15/255 and 1.
  return {static_cast<double>((value >> 16) & 0xFF) / 255.0,
          static_cast<double>((value >> 8) & 0xFF) / 255.0, static_cast<double>(value & 0xFF) / 255.0,
          alpha};
}

}  // namespace ardenlume::platform
