/*
 * Builds the round capture button in code, fixing its size with constraints and setting its
 * colours, border and empty title.
 */
#include "matcher/capture_button.hpp"

namespace ardenlume {

std::shared_ptr<CaptureButton> CaptureButton::make() {
  auto button = std::make_shared<CaptureButton>();
  auto width = button->widthAnchor().constraint(kDiameter);
  auto height = button->heightAnchor().constraint(kDiameter);
  platform::activateConstraints({width, height});
  // Half the side turns the square into a circle: 65 / 2 gives a radius of 32.5.
  button->layer()->cornerRadius = kDiameter / 2;
  button->backgroundColor = platform::Color::white();
  button->layer()->borderWidth = 4;
  button->layer()->borderColor = platform::Color{138 / 255.0, 21 / 255.0, 56 / 255.0, 1};
  button->setTitle(std::string(), platform::ControlState::normal);
  return button;
}

}  // namespace ardenlume
