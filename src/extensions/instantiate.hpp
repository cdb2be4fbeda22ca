#pragma once
// Creating a screen from one of the kit's storyboards: the scene's
// identifier is the screen type's name (T::sceneIdentifier).

#include <memory>
#include <string>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

// A missing scene is reported as found by this function (its file, line and
// name), as the storyboard's look-up is made here.
template <typename T>
[[nodiscard]] std::shared_ptr<T> instantiate(const platform::Storyboard& storyboard) {
  // __FILE__ and __LINE__ rather than std::source_location: clang 14 has no
  // library support for the latter, and the fuzz builds use it.
  auto screen = storyboard.instantiateViewController(T::sceneIdentifier, __FILE__, __LINE__,
                                                     "instantiate(fromStoryboard:)");
  auto typed = std::dynamic_pointer_cast<T>(screen);
  if (!typed) {
    platform::fatalError(
        storyboard.missingSceneMessage(T::sceneIdentifier, __FILE__, __LINE__, "instantiate(fromStoryboard:)"));
  }
  return typed;
}

}  // namespace ardenlume
