/*
 * Builds screens by identifier. Factories sit in a table, and instantiation looks one up and calls
 * it with the storyboard's environment. When that yields no screen, fatalError ends the process,
 * so callers do not have to handle null.
 */
#include "ardenlume/platform/storyboard.hpp"

#include <cstdio>
#include <cstdlib>

namespace ardenlume::platform {

// Registering an identifier again replaces its earlier factory.
void Storyboard::registerScene(const std::string& identifier, SceneFactory factory) {
  scenes_[identifier] = std::move(factory);
}

std::string Storyboard::missingSceneMessage(const std::string& identifier, const std::string& file, int line,
                                            const std::string& function) const {
  return "ViewController with identifier " + identifier + ", not found in " + name_.value_or("") +
         " Storyboard.\nFile : " + file + " \nLine Number : " + std::to_string(line) + " \nFunction : " + function;
}

ViewControllerPtr Storyboard::instantiateViewController(const std::string& identifier, const std::string& file,
                                                        int line, const std::string& function) const {
  auto it = scenes_.find(identifier);
  // A factory that returns null ends the same way as an unknown identifier.
  ViewControllerPtr screen = it == scenes_.end() ? nullptr : it->second(environment_);
  if (!screen) fatalError(missingSceneMessage(identifier, file, line, function));
  return screen;
}

void fatalError(const std::string& message) {
  std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
  // abort() need not flush stdio buffers.
  std::fflush(stderr);
  std::abort();
}

}  // namespace ardenlume::platform
