#pragma once
// How a document screen's button looks, decided from the flow's
// configuration: the first of an image, a title (with its colour and font)
// or the kit's own image, then the looks every button shares.

#include <optional>
#include <string>

#include "ardenlume/platform/view.hpp"
#include "ardenlume/scanner_configuration.hpp"

namespace ardenlume {

struct ButtonStyle {
  platform::ImagePtr image;
  platform::ImageRenderingMode imageRenderingMode = platform::ImageRenderingMode::automatic;
  std::optional<std::string> title;
  std::optional<platform::Color> titleColor;
  std::optional<platform::Font> titleFont;
  std::optional<platform::Color> backgroundColor;
  std::optional<double> cornerRadius;
  std::optional<platform::Color> tintColor;
};

[[nodiscard]] ButtonStyle buttonStyle(const DocumentScannerConfiguration& configuration, const platform::ImagePtr& image,
                                      const std::optional<std::string>& title, const platform::ImagePtr& kitImage,
                                      platform::ImageRenderingMode kitImageMode);

// Applies `style` to the button's normal state and its layer (clipped to its bounds).
void applyButtonStyle(platform::Button& button, const ButtonStyle& style);

}  // namespace ardenlume
