/*
 * Loading the view adds the logo strip first, if the configuration shows it, and then calls the
 * subclass's configureView. The same hook runs again on later trait changes, so an override must
 * bear repeated calls. The strip is built once and kept for reuse.
 */
#include "capture/ardenlume_view_controller.hpp"

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/view_extensions.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

const std::shared_ptr<LogoView>& ArdenlumeViewController::logoView() {
  if (!logoView_) {
    logoView_ = LogoView::create(environment());
    // Constraints derived from the autoresizing mask would otherwise clash with the ones
    // ardenlumeLogo activates.
    logoView_->translatesAutoresizingMaskIntoConstraints = false;
  }
  return logoView_;
}

void ArdenlumeViewController::ardenlumeLogo() {
  const auto& root = view();
  const auto& logo = logoView();
  root->addSubview(logo);
  addConstraintsWithFormat(*root, "H:|[v0]|", {logo});
  logo->bottomAnchor().constraint(root->safeAreaBottomAnchor(), -8)->activate();
  root->bringSubviewToFront(logo);
}

void ArdenlumeViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  if (ArdenlumeConfiguration().showLogo) ardenlumeLogo();
  configureView();
}

void ArdenlumeViewController::traitCollectionDidChange(const std::optional<platform::TraitCollection>& previous) {
  platform::ViewController::traitCollectionDidChange(previous);
  configureView();
}

platform::Bundle ArdenlumeViewController::bundle() const { return kitBundle(*environment()); }

}  // namespace ardenlume
