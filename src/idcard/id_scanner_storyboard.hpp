#pragma once
// The "IDScanner" storyboard: the ID-card flow's own screens.

#include <memory>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

[[nodiscard]] platform::Storyboard idScannerStoryboard(std::shared_ptr<platform::Environment> environment);

}  // namespace ardenlume
