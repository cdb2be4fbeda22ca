/*
 * Finds the screen to present from, given some controller, and puts up alerts with a single
 * button.
 */
#include "ardenlume/view_controller_extensions.hpp"

namespace ardenlume {

std::shared_ptr<platform::ViewController> topMostViewController(
    const std::shared_ptr<platform::ViewController>& controller) {
  if (!controller) return nullptr;
  auto nav = controller->navigationController();
  if (!nav) return controller;
  auto top = nav->topViewController();
  // An empty navigation stack yields the navigation controller itself, so a caller with a
  // controller gets a non-null result.
  if (!top) return nav;
  // Follows one level of presentation only: a screen presented by `presented` is not looked for.
  if (auto presented = top->presentedViewController()) return presented;
  return top;
}

void showAlert(platform::ViewController& controller, std::optional<std::string> title,
               std::optional<std::string> message, const std::string& actionTitle,
               std::function<void(const platform::AlertAction&)> handler) {
  auto alert = std::make_shared<platform::AlertController>(controller.environment(), std::move(title),
                                                           std::move(message), platform::AlertControllerStyle::alert);
  alert->addAction({actionTitle, platform::AlertActionStyle::defaultStyle, std::move(handler)});
  controller.present(alert, true);
}

}  // namespace ardenlume
