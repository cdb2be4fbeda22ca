/*
 * Builds the view trees of the logo and the loading alert in code, chosen by nib name and by the
 * owner's type. Each builder fills in the owner's view fields and returns one top-level view,
 * which it does not attach to the owner; that is left to the caller.
 */
#include "capture/kit_nibs.hpp"

#include "ardenlume/view_extensions.hpp"
#include "capture/loading_alert_controller.hpp"
#include "capture/logo_view.hpp"

namespace ardenlume {

namespace {

std::vector<platform::ViewPtr> logoNib(LogoView& owner) {
  auto content = std::make_shared<platform::View>(Rect{0, 0, 390, 32});
  content->identifier = "logoContent";
  content->backgroundColor = platform::Color::clear();
  auto label = std::make_shared<platform::Label>();
  label->identifier = "logoText";
  label->text = "Powered by Ardenlume";
  label->font = platform::Font::systemFont(12);
  label->textColor = owner.textColor();
  content->addSubview(label);
  auto tapArea = std::make_shared<platform::Button>();
  tapArea->identifier = "logoButton";
  content->addSubview(tapArea);
  // A weak reference keeps the button from prolonging the owner's life. The owner must already be
  // held by a shared_ptr, or the lock fails and a tap does nothing.
  std::weak_ptr<platform::View> weakOwner = owner.weak_from_this();
  tapArea->addTarget(platform::ControlEvent::touchUpInside, [weakOwner] {
    if (auto logo = std::static_pointer_cast<LogoView>(weakOwner.lock())) logo->openWebsite();
  });
  owner.textLabel = label;
  return {content};
}

// A dimmed backdrop with a centred box: the hint above the message.
std::vector<platform::ViewPtr> loadingAlertNib(LoadingAlertController& owner) {
  auto backdrop = std::make_shared<platform::View>(Rect{0, 0, 390, 844});
  backdrop->identifier = "backdrop";
  backdrop->backgroundColor = platform::Color{0, 0, 0, 0.4};
  auto box = std::make_shared<platform::View>(Rect{0, 0, 220, 200});
  box->identifier = "containerView";
  box->backgroundColor = platform::Color::white();
  backdrop->addSubview(box);
  alignCenter(*box, *backdrop);
  anchorSize(*box, SizeConstants{220, 0});
  auto image = std::make_shared<platform::ImageView>();
  image->identifier = "imageView";
  image->contentMode = platform::ContentMode::scaleAspectFit;
  auto text = std::make_shared<platform::Label>();
  text->identifier = "label";
  // Zero lifts the line limit, so a long message wraps instead of being cut off.
  text->numberOfLines = 0;
  box->addSubview(image);
  box->addSubview(text);
  addConstraintsWithFormat(*box, "H:|-16-[v0]-16-|", {image});
  addConstraintsWithFormat(*box, "H:|-16-[v0]-16-|", {text});
  // The chain is pinned at both ends, so the box's height follows the message: 16+120+8+16 = 160
  // plus the label, or 200 for a label 40 points high.
  addConstraintsWithFormat(*box, "V:|-16-[v0(==120)]-8-[v1]-16-|", {image, text});
  owner.containerView = box;
  owner.imageView = image;
  owner.label = text;
  return {backdrop};
}

}  // namespace

// The name must match the owner's type: "LogoView" with this owner gives an empty list, and the
// owner's fields stay untouched.
std::vector<platform::ViewPtr> loadNib(const std::string& name, LoadingAlertController& owner) {
  if (name == "LoadingAlertController") return loadingAlertNib(owner);
  return {};
}

std::vector<platform::ViewPtr> loadNib(const std::string& name, LogoView& owner) {
  if (name == "LogoView") return logoNib(owner);
  return {};
}

}  // namespace ardenlume
