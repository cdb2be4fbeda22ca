/*
 * Splits a button's styling into a decision and its application: buttonStyle fills a plain value,
 * and applyButtonStyle writes that value to a button. The decision sets either an image or a
 * title, not both, and the second step tests them in the same order.
 */
#include "capture/button_style.hpp"

namespace ardenlume {

ButtonStyle buttonStyle(const DocumentScannerConfiguration& c, const platform::ImagePtr& image,
                        const std::optional<std::string>& title, const platform::ImagePtr& kitImage,
                        platform::ImageRenderingMode kitImageMode) {
  ButtonStyle style;
  if (image) {
    // The rendering mode stays automatic here; the mode passed in belongs to the kit's image
    // alone.
    style.image = image;
  } else if (title) {
    style.title = title;
    style.titleColor = c.buttonTitleColor;
    style.titleFont = c.buttonTitleFont;
  } else {
    style.image = kitImage;
    style.imageRenderingMode = kitImageMode;
  }
  style.backgroundColor = c.buttonBackgroundColor;
  style.cornerRadius = c.buttonCornerRadius;
  style.tintColor = c.buttonImageTintColor;
  return style;
}

void applyButtonStyle(platform::Button& button, const ButtonStyle& style) {
  using platform::ControlState;
  // If the kit's image was the choice and is null, neither branch runs and the button keeps its
  // present content.
  if (style.image) {
    button.setImage(style.image, ControlState::normal, style.imageRenderingMode);
  } else if (style.title) {
    button.setTitle(style.title, ControlState::normal);
    button.setTitleColor(style.titleColor, ControlState::normal);
    button.titleFont = style.titleFont;
  }
  button.backgroundColor = style.backgroundColor;
  // An unset radius keeps the button's own.
  if (style.cornerRadius) button.layer()->cornerRadius = *style.cornerRadius;
  button.layer()->masksToBounds = true;
  button.clipsToBounds = true;
  button.tintColor = style.tintColor;
}

}  // namespace ardenlume
