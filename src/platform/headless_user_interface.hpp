#pragma once
// The user interface of a machine without a screen: it keeps the screens'
// model, records every transition and finishes it on the main run loop. It
// is the default on this platform and the one tests drive (press buttons
// and alert actions on the model, switch the appearance).

#include <memory>
#include <string>
#include <vector>

#include "ardenlume/platform/ui.hpp"

namespace ardenlume::platform {

class HeadlessUserInterface final : public UserInterface {
 public:
  struct Record {
    TransitionKind kind;
    std::weak_ptr<ViewController> from;
    std::weak_ptr<ViewController> to;
    bool animated;
  };

  explicit HeadlessUserInterface(std::shared_ptr<Dispatcher> dispatcher, Rect screen = Rect{0, 0, 390, 844});

  [[nodiscard]] TraitCollection traitCollection() const override { return traits_; }
  [[nodiscard]] Rect screenBounds() const override { return screen_; }
  void transition(TransitionKind kind, const ViewControllerPtr& from, const ViewControllerPtr& to, bool animated,
                  Task finished) override;
  [[nodiscard]] bool canOpenURL(const std::string& url) const override;
  void openURL(const std::string& url) override { openedURLs_.push_back(url); }
  void setIdleTimerDisabled(bool disabled) override { idleTimerDisabled_ = disabled; }

  // The window's root screen: it appears at once. It is held weakly (every
  // screen holds the environment that holds this interface): its owner keeps it.
  void setRootViewController(const ViewControllerPtr& root);
  [[nodiscard]] ViewControllerPtr rootViewController() const { return root_.lock(); }
  // Switches light and dark; every screen on display hears of the change.
  void setInterfaceStyle(InterfaceStyle style);

  [[nodiscard]] const std::vector<Record>& transitions() const { return transitions_; }
  [[nodiscard]] const std::vector<std::string>& openedURLs() const { return openedURLs_; }
  [[nodiscard]] bool isIdleTimerDisabled() const { return idleTimerDisabled_; }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  Rect screen_;
  TraitCollection traits_{InterfaceStyle::light};
  std::weak_ptr<ViewController> root_;
  std::vector<std::weak_ptr<ViewController>> presenters_;
  std::vector<Record> transitions_;
  std::vector<std::string> openedURLs_;
  bool idleTimerDisabled_ = false;
};

// Answers the photo-library picker with what the test (or a script) chose.
class HeadlessPhotoLibrary final : public PhotoLibrary {
 public:
  void choosePicture(std::function<void(std::optional<PickedMedia>)> answer) override;

  [[nodiscard]] bool isAsking() const { return static_cast<bool>(pending_); }
  // Answers the open request; false when none is open.
  bool pick(ImagePtr image);
  // Picks the picture in an image file; a file that cannot be decoded is an
  // answer without a picture.
  bool pickImageFile(const std::string& path);
  // An answer that carries no picture at all.
  bool pickNothing() { return answer(PickedMedia{}); }
  bool cancel();

 private:
  bool answer(std::optional<PickedMedia> media);
  std::function<void(std::optional<PickedMedia>)> pending_;
};

}  // namespace ardenlume::platform
