/*
 * Asks the photo library for a picture when the picker appears and hands the choice, or its
 * cancellation, to the delegate through the dispatcher.
 */
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/photo_library.hpp"

namespace ardenlume::platform {

void ImagePickerController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  const auto& env = environment();
  // The flag is set only once everything needed is there, so an earlier appearance without it does
  // not use up the single request.
  if (asked_ || !env || !env->photoLibrary || !env->dispatcher) return;
  asked_ = true;
  // Weak references let the controller go while a choice is pending; the answer is then dropped.
  std::weak_ptr<ImagePickerController> weakSelf =
      std::static_pointer_cast<ImagePickerController>(shared_from_this());
  std::weak_ptr<Dispatcher> weakDispatcher = env->dispatcher;
  env->photoLibrary->choosePicture([weakSelf, weakDispatcher](std::optional<PickedMedia> media) {
    auto dispatcher = weakDispatcher.lock();
    if (!dispatcher) return;
    // The answer may come from any thread; the delegate hears it on the main loop.
    dispatcher->post([weakSelf, media = std::move(media)] {
      auto self = weakSelf.lock();
      if (!self) return;
      auto target = self->delegate.lock();
      if (!target) return;
      if (media) {
        target->imagePickerDidFinishPicking(*self, *media);
      } else {
        target->imagePickerDidCancel(*self);
      }
    });
  });
}

}  // namespace ardenlume::platform
