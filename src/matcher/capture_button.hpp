#pragma once
// The round capture button of the selfie screens: a 65-point white circle
// with a 4-point border in the kit's dark red.

#include <memory>

#include "ardenlume/platform/view.hpp"

namespace ardenlume {

class CaptureButton : public platform::Button {
 public:
  static constexpr double kDiameter = 65;
  // The button with its size constraints and look, as a storyboard makes it.
  [[nodiscard]] static std::shared_ptr<CaptureButton> make();
};

}  // namespace ardenlume
