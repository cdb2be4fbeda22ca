#pragma once
// Creating a screen from one of the kit's storyboards: the scene's
// identifier is the screen type's name (T::sceneIdentifier).

#include <memory>
#include <source_location>
#include <string>

#include "ardenlume/platform/storyboard.hpp"

namespace ardenlume {

// A missing scene is reported as found by this function (its file, line and
// name), as the storyboard's look-up is made here.
template <typename T>
[[nodiscard]] std::shared_ptr<T> instantiate(const platform::Storyboard& storyboard) {
  const auto here = std::source_location::current();
  auto screen = storyboard.instantiateViewController(T::sceneIdentifier, here.file_name(),
                                                     static_cast<int>(here.line()), "instantiate(fromStoryboard:)");
  auto typed = std::dynamic_pointer_cast<T>(screen);
  if (!typed) {
    platform::fatalError(storyboard.missingSceneMessage(T::sceneIdentifier, here.file_name(),
                                                        static_cast<int>(here.line()), "instantiate(fromStoryboard:)"));
  }
  return typed;
}

}  // namespace ardenlume
