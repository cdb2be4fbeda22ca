#pragma once
// The kit's colours.

#include "ardenlume/export.hpp"
#include "ardenlume/platform/graphics.hpp"

namespace ardenlume {

// The kit's tint, "78174C".
[[nodiscard]] inline platform::Color appTintColor() { return platform::Color::fromHex("78174C", 1.0); }

struct ARDENLUME_EXPORT Rgba {
  double red = 0, green = 0, blue = 0, alpha = 0;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The four components of a colour.
[[nodiscard]] inline Rgba rgba(const platform::Color& color) { return {color.red, color.green, color.blue, color.alpha}; }

}  // namespace ardenlume
