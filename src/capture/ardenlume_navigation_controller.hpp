/*
 * Hands the environment to the platform's navigation controller and answers its orientation query
 * with portrait alone, whichever screen is on top; a subclass can still override the answer.
 */
#pragma once
// The base of the flow controllers: portrait only.

#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume {

class ArdenlumeNavigationController : public platform::NavigationController {
 public:
  explicit ArdenlumeNavigationController(std::shared_ptr<platform::Environment> environment)
      : platform::NavigationController(std::move(environment)) {}

  [[nodiscard]] platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::portrait;
  }
};

}  // namespace ardenlume
