/*
 * Puts a spinner alert or a full-screen alert over the screen an adopter supplies, and takes it
 * down again. The spinner is presented at once, while the full-screen alert is stored at once but
 * presented from a queued task. Both hide calls queue a task that reads the stored pointer only
 * when it runs. Without a presenter a call returns with nothing changed and its completion
 * uncalled.
 */
#include "capture/loading_indicators.hpp"

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_controller_extensions.hpp"

namespace ardenlume {

void LoadingIndicatorPresentable::showLoader() {
  auto presenter = loaderPresenter();
  if (!presenter) return;
  // The old loader is dismissed before the new one is presented, and without animation so that the
  // swap is quick.
  if (auto old = std::exchange(loader, nullptr)) old->dismiss(false);
  const std::string blank = "   ";  // no text: only the spinner shows
  loader = std::make_shared<platform::AlertController>(presenter->environment(), blank, blank,
                                                       platform::AlertControllerStyle::alert);
  const auto& alertView = loader->view();
  auto spinner = std::make_shared<platform::ActivityIndicatorView>();
  spinner->setFrame(alertView->bounds());
  // With both sizes flexible the spinner keeps covering the alert when the alert is resized after
  // this.
  spinner->autoresizingMask = platform::flexibleWidth | platform::flexibleHeight;
  spinner->hidesWhenStopped = true;
  spinner->style = platform::ActivityIndicatorView::Style::medium;
  spinner->startAnimating();
  alertView->addSubview(spinner);
  presenter->present(loader, false);
}

void LoadingIndicatorPresentable::hideLoader(platform::Task completion) {
  auto presenter = loaderPresenter();
  if (!presenter) return;
  std::weak_ptr<platform::ViewController> weakPresenter = presenter;
  presenter->environment()->dispatcher->post([this, weakPresenter, completion = std::move(completion)]() mutable {
    if (!weakPresenter.lock()) return;  // the adopter (and so `this`) is gone
    if (!loader) return;
    loader->dismiss(false, std::move(completion));
    loader = nullptr;
  });
}

void LoadingAlertPresentable::showLoadingAlert(std::optional<std::string> message, Gif gif,
                                               platform::Task completion) {
  auto presenter = loadingAlertPresenter();
  if (!presenter) return;
  auto previous = loadingAlert;
  auto alert = std::make_shared<LoadingAlertController>(presenter->environment(), std::move(message), std::move(gif));
  alert->modalPresentationStyle = platform::ModalPresentationStyle::fullScreen;
  alert->modalTransitionStyle = platform::ModalTransitionStyle::crossDissolve;
  // This member is what keeps the alert alive until it is presented, as the queued task holds weak
  // pointers only. If two shows come in one turn, B replaces A here; with no other owner A
  // expires, so the first task presents nothing and skips its completion, and the second presents
  // B directly.
  loadingAlert = alert;
  std::weak_ptr<platform::ViewController> weakPresenter = presenter;
  std::weak_ptr<platform::ViewController> weakPrevious = previous;
  std::weak_ptr<platform::ViewController> weakAlert = alert;
  presenter->environment()->dispatcher->post([weakPresenter, weakPrevious, weakAlert,
                                              completion = std::move(completion)] {
    auto present = [weakPresenter, weakAlert, completion] {
      auto livePresenter = weakPresenter.lock();
      auto liveAlert = weakAlert.lock();
      if (!livePresenter || !liveAlert) return;
      if (auto top = topMostViewController(livePresenter)) top->present(liveAlert, true, completion);
    };
    // One still on display would block the new one: it goes first.
    if (auto shown = weakPrevious.lock(); shown && shown->presentingViewController()) {
      // Presenting is passed on as the completion, so it starts only after the dismissal has
      // ended.
      shown->dismiss(false, present);
    } else {
      present();
    }
  });
}

void LoadingAlertPresentable::hideLoadingAlert(platform::Task completion) {
  auto presenter = loadingAlertPresenter();
  if (!presenter) return;
  std::weak_ptr<platform::ViewController> weakPresenter = presenter;
  presenter->environment()->dispatcher->post([this, weakPresenter, completion = std::move(completion)]() mutable {
    // The task captures `this` raw and relies on this check, so the presenter must not outlive the
    // adopter.
    if (!weakPresenter.lock()) return;
    if (!loadingAlert) return;
    loadingAlert->dismiss(true, std::move(completion));
    loadingAlert = nullptr;
  });
}

}  // namespace ardenlume
