#pragma once
// The kit's logo strip; a tap on it opens the maker's web site.

#include <memory>
#include <string>

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/view.hpp"

namespace ardenlume {

class LogoView : public platform::View {
 public:
  // A logo strip with its nib content loaded.
  [[nodiscard]] static std::shared_ptr<LogoView> create(std::shared_ptr<platform::Environment> environment,
                                                        Rect frame = {});
  explicit LogoView(std::shared_ptr<platform::Environment> environment, Rect frame = {});

  const std::string websiteURL;
  const std::string nibName = "LogoView";
  [[nodiscard]] platform::Color textColor() const { return textColor_; }
  void setTextColor(platform::Color color);
  std::weak_ptr<platform::Label> textLabel;

  // The first top-level view of the nib, with this view as its owner.
  [[nodiscard]] platform::ViewPtr loadViewFromNib();
  // Opens websiteURL when it is an address the device can open.
  void openWebsite();

 private:
  std::shared_ptr<platform::Environment> environment_;
  platform::Color textColor_ = platform::Color::black();
};

}  // namespace ardenlume
