#pragma once
// The "OrvMatcher" storyboard: the selfie photo and selfie video screens.

#include <memory>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

[[nodiscard]] platform::Storyboard orvMatcherStoryboard(std::shared_ptr<platform::Environment> environment);

}  // namespace ardenlume
