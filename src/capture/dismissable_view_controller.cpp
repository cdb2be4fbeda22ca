/*
 * Gives a screen its close button and carries a tap on it to the dismiss delegate. The button is
 * made once, on first use; placeDismissButton then styles it and puts it in the navigation bar.
 * Placing runs from configureView and again from a block that viewDidLoad posts, so it has to stay
 * repeatable.
 */
#include "capture/dismissable_view_controller.hpp"

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/environment.hpp"

namespace ardenlume {

const std::shared_ptr<platform::Button>& DismissableViewController::dismissButton() {
  if (!dismissButton_) {
    const auto& settings = ArdenlumeConfiguration();
    dismissButton_ = std::make_shared<platform::Button>();
    dismissButton_->setFrame({0, 0, 32, 32});
    if (settings.dismissButtonTitle) {
      dismissButton_->setTitle(settings.dismissButtonTitle, platform::ControlState::normal);
      dismissButton_->setTitleColor(settings.dismissButtonTintColor, platform::ControlState::normal);
    } else if (settings.dismissButtonImage) {
      dismissButton_->setImage(settings.dismissButtonImage, platform::ControlState::normal);
      dismissButton_->tintColor = settings.dismissButtonTintColor;
    }
    // The screen owns the button and the button owns this action, so a strong capture would keep
    // both alive in a cycle.
    std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
    dismissButton_->addTarget(platform::ControlEvent::touchUpInside, [weakSelf] {
      if (auto self = std::static_pointer_cast<DismissableViewController>(weakSelf.lock())) self->dismissAction();
    });
  }
  return dismissButton_;
}

void DismissableViewController::configureDismissButton() {
  const auto& settings = ArdenlumeConfiguration();
  // This creates the button if nothing has asked for it yet, so styling does not depend on an
  // earlier call.
  const auto& button = dismissButton();
  if (settings.dismissButtonImage) {
    button->setImage(settings.dismissButtonImage, platform::ControlState::normal);
  } else if (settings.dismissButtonTitle) {
    button->setTitle(settings.dismissButtonTitle, platform::ControlState::normal);
    button->setTitleColor(settings.dismissButtonTintColor, platform::ControlState::normal);
  } else {
    // With neither image nor title configured the bundled picture is used, and alwaysOriginal
    // keeps its own colours instead of the tint.
    button->setImage(bundle().image("close"), platform::ControlState::normal,
                     platform::ImageRenderingMode::alwaysOriginal);
  }
}

void DismissableViewController::dismissAction() {
  // The screen does not close itself: without a live delegate a tap has no effect.
  if (auto delegate = dismissDelegate.lock()) delegate->dismiss();
}

void DismissableViewController::placeDismissButton() {
  configureDismissButton();
  // Each call makes a new bar item around the same button, so the tap action is still added just
  // once.
  navigationItem().leftBarButtonItem = std::make_shared<platform::BarButtonItem>(dismissButton());
}

void DismissableViewController::configureView() {
  ArdenlumeViewController::configureView();
  placeDismissButton();
}

void DismissableViewController::viewDidLoad() {
  ArdenlumeViewController::viewDidLoad();
  // Applied once more on the next turn of the main loop, after the
  // subclasses' own loading has run.
  std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
  environment()->dispatcher->post([weakSelf] {
    if (auto self = std::static_pointer_cast<DismissableViewController>(weakSelf.lock())) self->placeDismissButton();
  });
}

void DismissableViewController::viewWillAppear(bool animated) {
  ArdenlumeViewController::viewWillAppear(animated);
  // The dismiss button is the only way back.
  if (auto nav = navigationController()) {
    if (auto* back = nav->backItem()) back->hidesBackButton = true;
  }
}

}  // namespace ardenlume
