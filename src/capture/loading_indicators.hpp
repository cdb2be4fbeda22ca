#pragma once
// The two loading indicators a screen can put over a flow: the plain loader
// (a text-less alert with a spinner) and the full-screen loading alert.
// Showing and hiding run on the main run loop; hiding is always queued on it
// so it may be asked for from any completion, and runs after earlier shows.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/view_controller.hpp"
#include "capture/loading_alert_controller.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

class LoadingIndicatorPresentable {
 public:
  virtual ~LoadingIndicatorPresentable() = default;

  // The loader on display, if any.
  std::shared_ptr<platform::AlertController> loader;

  // Replaces any loader on display with a new one.
  void showLoader();
  // Dismisses the loader on the next turn of the main loop; without a
  // loader then, nothing is dismissed and `completion` is not called.
  void hideLoader(platform::Task completion = nullptr);

 protected:
  // The screen that shows the loader (the adopter itself).
  [[nodiscard]] virtual std::shared_ptr<platform::ViewController> loaderPresenter() = 0;
};

class LoadingAlertPresentable {
 public:
  virtual ~LoadingAlertPresentable() = default;

  std::shared_ptr<LoadingAlertController> loadingAlert;

  // Presents a new loading alert from the top screen on the next turn of the
  // main loop; one still on display is dismissed first.
  void showLoadingAlert(std::optional<std::string> message, Gif gif, platform::Task completion = nullptr);
  // Dismisses the loading alert on the next turn of the main loop; without
  // one then, `completion` is not called.
  void hideLoadingAlert(platform::Task completion = nullptr);

 protected:
  [[nodiscard]] virtual std::shared_ptr<platform::ViewController> loadingAlertPresenter() = 0;
};

}  // namespace ardenlume
