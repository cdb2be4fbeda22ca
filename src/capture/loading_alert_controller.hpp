#pragma once
// The full-screen loading alert: a rounded box with an animated hint and an
// optional message, laid out by the nib "LoadingAlertController".

#include <memory>
#include <optional>
#include <string>

#include "capture/ardenlume_view_controller.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

class LoadingAlertController : public ArdenlumeViewController {
 public:
  static constexpr const char* nibName = "LoadingAlertController";

  LoadingAlertController(std::shared_ptr<platform::Environment> environment, std::optional<std::string> message,
                         std::optional<Gif> loadingGif);

  std::optional<Gif> loadingGif;
  std::optional<std::string> message;
  std::weak_ptr<platform::View> containerView;
  std::weak_ptr<platform::ImageView> imageView;
  std::weak_ptr<platform::Label> label;

  void loadView() override;
  void viewDidLoad() override;
  void configureView() override;
};

}  // namespace ardenlume
