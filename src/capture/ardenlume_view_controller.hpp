#pragma once
// The base of every screen of the kit: the optional logo strip and one
// set-up hook that runs when the view loads and again whenever the
// appearance (light or dark) changes.

#include <memory>

#include "ardenlume/platform/bundle.hpp"
#include "ardenlume/platform/view_controller.hpp"
#include "capture/logo_view.hpp"

namespace ardenlume {

class ArdenlumeViewController : public platform::ViewController {
 public:
  explicit ArdenlumeViewController(std::shared_ptr<platform::Environment> environment)
      : platform::ViewController(std::move(environment)) {}

  // Created on first use.
  [[nodiscard]] const std::shared_ptr<LogoView>& logoView();

  // Looks that depend on the appearance; nothing in the base.
  virtual void configureView() {}
  // Puts the logo strip full width, 8 points above the safe area's bottom.
  virtual void ardenlumeLogo();

  void viewDidLoad() override;
  void traitCollectionDidChange(const std::optional<platform::TraitCollection>& previous) override;

  // The kit's resource bundle.
  [[nodiscard]] platform::Bundle bundle() const;

 private:
  std::shared_ptr<LogoView> logoView_;
};

}  // namespace ardenlume
