#pragma once
// The "DocumentPicker" storyboard: the document capture screens and the
// preview.

#include <memory>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

[[nodiscard]] platform::Storyboard documentPickerStoryboard(std::shared_ptr<platform::Environment> environment);

}  // namespace ardenlume
