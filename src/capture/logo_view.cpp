/*
 * Shows a strip built from a nib and opens the configured web address on request. create() gives a
 * filled strip, whereas the constructor alone loads no content. openWebsite() checks the form of
 * the address, then asks the device, and returns silently when either says no.
 */
#include "capture/logo_view.hpp"

#include <regex>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/ui.hpp"
#include "capture/kit_nibs.hpp"

namespace ardenlume {

LogoView::LogoView(std::shared_ptr<platform::Environment> environment, Rect frame)
    : platform::View(frame), websiteURL(ArdenlumeConfiguration().websiteURL), environment_(std::move(environment)) {}

std::shared_ptr<LogoView> LogoView::create(std::shared_ptr<platform::Environment> environment, Rect frame) {
  auto logo = std::make_shared<LogoView>(std::move(environment), frame);
  if (auto content = logo->loadViewFromNib()) {
    content->setFrame(logo->bounds());
    logo->addSubview(content);
  }
  return logo;
}

void LogoView::setTextColor(platform::Color color) {
  textColor_ = color;
  // The colour is stored even without a live label, so textColor() reports it either way.
  if (auto label = textLabel.lock()) label->textColor = color;
}

platform::ViewPtr LogoView::loadViewFromNib() {
  auto objects = loadNib(nibName, *this);
  if (objects.empty()) return nullptr;
  return objects.front();
}

void LogoView::openWebsite() {
  // Only a well-formed absolute address is handed to the device.
  static const std::regex kURL(R"(^[A-Za-z][A-Za-z0-9+.-]*://[^\s/?#]+[^\s]*$)");
  // A text without a scheme is refused, and so is one with a slash or a space straight after
  // `://`.
  if (!std::regex_match(websiteURL, kURL)) return;
  if (!environment_ || !environment_->ui) return;
  if (environment_->ui->canOpenURL(websiteURL)) environment_->ui->openURL(websiteURL);
}

}  // namespace ardenlume
