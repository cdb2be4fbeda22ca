#pragma once
// A storyboard: a named set of scenes, each a factory of a new screen keyed
// by the scene's identifier. The kit defines its storyboards in code.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume::platform {

using SceneFactory = std::function<ViewControllerPtr(const std::shared_ptr<Environment>&)>;

class ARDENLUME_EXPORT Storyboard {
 public:
  Storyboard(std::optional<std::string> name, std::shared_ptr<Environment> environment)
      : name_(std::move(name)), environment_(std::move(environment)) {}

  [[nodiscard]] const std::optional<std::string>& name() const { return name_; }
  [[nodiscard]] const std::shared_ptr<Environment>& environment() const { return environment_; }

  void registerScene(const std::string& identifier, SceneFactory factory);
  // A scene for screen type T, identified by T::sceneIdentifier and built
  // with T's environment constructor.
  template <typename T>
  void registerScene() {
    registerScene(T::sceneIdentifier, [](const std::shared_ptr<Environment>& env) { return std::make_shared<T>(env); });
  }
  [[nodiscard]] bool hasScene(const std::string& identifier) const { return scenes_.count(identifier) != 0; }

  // A new screen of the scene. A missing scene is a packaging error of the
  // kit, never a consequence of input: the program stops with
  // missingSceneMessage.
  [[nodiscard]] ViewControllerPtr instantiateViewController(const std::string& identifier, const std::string& file,
                                                            int line, const std::string& function) const;
  [[nodiscard]] std::string missingSceneMessage(const std::string& identifier, const std::string& file, int line,
                                                const std::string& function) const;

 private:
  std::optional<std::string> name_;
  std::shared_ptr<Environment> environment_;
  std::map<std::string, SceneFactory> scenes_;
};

// Prints `message` to standard error and stops the program.
[[noreturn]] ARDENLUME_EXPORT void fatalError(const std::string& message);

}  // namespace ardenlume::platform
