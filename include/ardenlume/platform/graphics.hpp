#pragma once
// Colours and fonts as plain values; a host's UI adapter maps them to its toolkit.

#include <string>

#include "ardenlume/export.hpp"

namespace ardenlume::platform {

struct ARDENLUME_EXPORT Color {
  double red = 0, green = 0, blue = 0, alpha = 1;

  static Color clear() { return {0, 0, 0, 0}; }
  static Color black() { return {0, 0, 0, 1}; }
  static Color white() { return {1, 1, 1, 1}; }
  // The colour of a hexadecimal text such as "78174C" or "#78174C"; text
  // without hexadecimal digits gives black with the given alpha.
  static Color fromHex(const std::string& hex, double alpha = 1.0);

  friend bool operator==(const Color&, const Color&) = default;
};

struct ARDENLUME_EXPORT Font {
  std::string name;  // empty for the system font
  double size = 17;

  static Font systemFont(double size) { return {"", size}; }
  friend bool operator==(const Font&, const Font&) = default;
};

}  // namespace ardenlume::platform
