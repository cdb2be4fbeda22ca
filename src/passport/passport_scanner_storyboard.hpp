#pragma once
// The "PassportScanner" storyboard: the MRZ camera and the chip-reading screen.

#include <memory>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

[[nodiscard]] platform::Storyboard passportScannerStoryboard(std::shared_ptr<platform::Environment> environment);

}  // namespace ardenlume
