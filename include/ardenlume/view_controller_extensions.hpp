#pragma once
// Helpers on screens that hosts may use too.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume {

// The screen on top: the controller itself outside a navigation stack; the
// navigation controller when its stack is empty; else the top screen's
// presented screen, or the top screen.
[[nodiscard]] ARDENLUME_EXPORT std::shared_ptr<platform::ViewController> topMostViewController(
    const std::shared_ptr<platform::ViewController>& controller);

// Presents a one-button alert from `controller`, animated; `handler` hears
// the press.
ARDENLUME_EXPORT void showAlert(platform::ViewController& controller, std::optional<std::string> title,
               std::optional<std::string> message, const std::string& actionTitle,
               std::function<void(const platform::AlertAction&)> handler = nullptr);

}  // namespace ardenlume
