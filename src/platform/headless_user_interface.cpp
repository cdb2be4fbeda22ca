/*
 * Keeps the state of a user interface that draws nothing and a photo picker that code answers.
 * Transitions are logged and their completion is posted to the dispatcher, and the presenting
 * screens they reveal are later used to spread a style change. Screens are held weakly throughout,
 * so each use must lock them first.
 */
#include "platform/headless_user_interface.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace ardenlume::platform {

HeadlessUserInterface::HeadlessUserInterface(std::shared_ptr<Dispatcher> dispatcher, Rect screen)
    : dispatcher_(std::move(dispatcher)), screen_(screen) {}

void HeadlessUserInterface::transition(TransitionKind kind, const ViewControllerPtr& from, const ViewControllerPtr& to,
                                       bool animated, Task finished) {
  transitions_.push_back({kind, from, to, animated});
  if (kind == TransitionKind::present && from) {
    // Dead entries are dropped before the search, so the list doesn't grow with screens that are
    // gone. A screen that presents several times is listed once.
    presenters_.erase(std::remove_if(presenters_.begin(), presenters_.end(), [](const auto& w) { return w.expired(); }),
                      presenters_.end());
    const bool known = std::any_of(presenters_.begin(), presenters_.end(),
                                   [&](const auto& w) { return w.lock() == from; });
    if (!known) presenters_.push_back(from);
  }
  // Without animation frames to show, every change is on screen by the next turn of the loop.
  dispatcher_->post(std::move(finished));
}

// Searching backwards from position 0 can match only at the start, so this is a case-sensitive
// prefix test.
bool HeadlessUserInterface::canOpenURL(const std::string& url) const {
  return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0;
}

void HeadlessUserInterface::setRootViewController(const ViewControllerPtr& root) {
  // The old root is told it disappears before the new one appears. A null root just clears the
  // window.
  if (auto old = root_.lock()) {
    old->beginAppearanceTransition(false, false);
    old->endAppearanceTransition();
  }
  root_ = root;
  if (root) {
    root->beginAppearanceTransition(true, false);
    root->endAppearanceTransition();
  }
}

void HeadlessUserInterface::setInterfaceStyle(InterfaceStyle style) {
  // Copied before the style changes, because screens are handed the traits they had before.
  // Setting the current style again notifies nobody.
  const TraitCollection previous = traits_;
  if (previous.userInterfaceStyle == style) return;
  traits_.userInterfaceStyle = style;
  std::vector<ViewControllerPtr> tops;
  auto root = root_.lock();
  if (root) tops.push_back(root);
  for (const auto& weak : presenters_) {
    auto p = weak.lock();
    // Only outermost screens: the rest hear it through them.
    if (p && !p->presentingViewController() && !p->parent() && p != root) tops.push_back(p);
  }
  for (const auto& top : tops) top->propagateTraitChange(previous);
}

void HeadlessPhotoLibrary::choosePicture(std::function<void(std::optional<PickedMedia>)> answer) {
  pending_ = std::move(answer);
}

bool HeadlessPhotoLibrary::answer(std::optional<PickedMedia> media) {
  if (!pending_) return false;
  // The callback is moved out and the slot cleared before the call, so a callback that asks for
  // another picture keeps its new request.
  auto callback = std::move(pending_);
  pending_ = nullptr;
  callback(std::move(media));
  return true;
}

bool HeadlessPhotoLibrary::pick(ImagePtr image) { return answer(PickedMedia{std::move(image), nullptr}); }

bool HeadlessPhotoLibrary::pickImageFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto decoded = Image::decode(bytes);
  return pick(decoded ? std::make_shared<const Image>(std::move(*decoded)) : nullptr);
}

// Cancelling answers with no media, unlike pick(nullptr), which answers with media whose image is
// null.
bool HeadlessPhotoLibrary::cancel() { return answer(std::nullopt); }

}  // namespace ardenlume::platform
