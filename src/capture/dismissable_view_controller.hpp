#pragma once
// Screens with a dismiss (close) button in the navigation bar. The button
// tells the screen's DismissDelegate, which decides what cancelling means.

#include <memory>

#include "ardenlume/platform/view.hpp"
#include "capture/ardenlume_view_controller.hpp"

namespace ardenlume {

class DismissDelegate {
 public:
  virtual ~DismissDelegate() = default;
  virtual void dismiss() = 0;
};

class DismissableViewController : public ArdenlumeViewController {
 public:
  explicit DismissableViewController(std::shared_ptr<platform::Environment> environment)
      : ArdenlumeViewController(std::move(environment)) {}

  // Held weakly: a released delegate hears nothing.
  std::weak_ptr<DismissDelegate> dismissDelegate;

  // Created on first use with the configured title or image.
  [[nodiscard]] const std::shared_ptr<platform::Button>& dismissButton();
  // Applies the configured look to the button.
  virtual void configureDismissButton();
  // The button's action.
  void dismissAction();

  void configureView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void placeDismissButton();
  std::shared_ptr<platform::Button> dismissButton_;
};

}  // namespace ardenlume
