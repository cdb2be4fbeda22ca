#include "capture/kit_nibs.hpp"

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
  std::weak_ptr<platform::View> weakOwner = owner.weak_from_this();
  tapArea->addTarget(platform::ControlEvent::touchUpInside, [weakOwner] {
    if (auto logo = std::static_pointer_cast<LogoView>(weakOwner.lock())) logo->openWebsite();
  });
  owner.textLabel = label;
  return {content};
}

}  // namespace

std::vector<platform::ViewPtr> loadNib(const std::string& name, LogoView& owner) {
  if (name == "LogoView") return logoNib(owner);
  return {};
}

}  // namespace ardenlume
