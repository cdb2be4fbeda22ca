/*
 * Builds a loading screen from a nib and fills it with a GIF and a text. The nib's views are
 * attached and its outlets checked in loadView; the text and what is hidden are then set when the
 * view has loaded, while configureView applies the GIF again on each call.
 */
#include "capture/loading_alert_controller.hpp"

#include "ardenlume/platform/storyboard.hpp"
#include "ardenlume/view_extensions.hpp"
#include "capture/kit_nibs.hpp"

namespace ardenlume {

LoadingAlertController::LoadingAlertController(std::shared_ptr<platform::Environment> environment,
                                               std::optional<std::string> text, std::optional<Gif> gif)
    : ArdenlumeViewController(std::move(environment)), loadingGif(std::move(gif)), message(std::move(text)) {}

void LoadingAlertController::loadView() {
  ArdenlumeViewController::loadView();
  // The outlets are weak, so a view outlives this loop only because it was added to the hierarchy.
  for (const auto& object : loadNib(nibName, *this)) view()->addSubview(object);
  // Outlets are part of the kit's packaging, not of any input.
  if (containerView.expired() || imageView.expired() || label.expired()) {
    platform::fatalError(std::string("Outlet missing in the nib ") + nibName);
  }
}

void LoadingAlertController::viewDidLoad() {
  ArdenlumeViewController::viewDidLoad();
  auto text = label.lock();
  auto image = imageView.lock();
  auto box = containerView.lock();
  text->text = message;
  image->setHidden(!loadingGif.has_value());
  text->setHidden(!message.has_value());
  setCornerRadius(*box, 15, true);
}

void LoadingAlertController::configureView() {
  ArdenlumeViewController::configureView();
  loadViewIfNeeded();
  setGif(imageView.lock(), loadingGif, environment());
}

}  // namespace ardenlume
