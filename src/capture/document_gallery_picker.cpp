/*
 * Lets the user choose a picture from the photo library, shows it and reports it with the outline
 * found in it. startScanning presents the image picker, and a choice ends in deliver, which
 * answers the picker delegate with a picture or a failure. Cancelling goes to the dismiss delegate
 * instead. Both ways wait until the closing is done and then go on in a posted block, holding the
 * screen and the dispatcher weakly.
 */
#include "capture/document_gallery_picker.hpp"

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_extensions.hpp"
#include "extensions/rectangle_detection.hpp"
#include "logging/log.hpp"

namespace ardenlume {

void DocumentGalleryPicker::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  auto selected = std::make_shared<platform::ImageView>();
  selected->identifier = "selectedImageView";
  selected->contentMode = platform::ContentMode::scaleAspectFit;
  auto hint = std::make_shared<platform::ImageView>();
  hint->identifier = "gifImageView";
  hint->contentMode = platform::ContentMode::scaleAspectFit;
  root->addSubview(selected);
  root->addSubview(hint);
  addConstraintsWithFormat(*root, "H:|-16-[v0]-16-|", {selected});
  addConstraintsWithFormat(*root, "H:|-16-[v0]-16-|", {hint});
  // The hint has a fixed height and the picture takes the rest: in a view 800 high that is 800 -
  // 16 - 16 - 160 - 48 = 560.
  addConstraintsWithFormat(*root, "V:|-16-[v0]-16-[v1(==160)]-48-|", {selected, hint});
  // These members are weak, so it is the root view that keeps both image views alive.
  selectedImageView = selected;
  gifImageView = hint;
}

void DocumentGalleryPicker::configureView() {
  DismissableViewController::configureView();
  setGif(gifImageView.lock(), animationGif_, environment());
}

void DocumentGalleryPicker::setAnimationGif(std::optional<Gif> gif) {
  animationGif_ = std::move(gif);
  loadViewIfNeeded();
  setGif(gifImageView.lock(), animationGif_, environment());
}

void DocumentGalleryPicker::startScanning() {
  loadViewIfNeeded();
  // A new scan starts without the picture of the one before.
  if (auto selected = selectedImageView.lock()) selected->image = nullptr;
  auto picker = std::make_shared<platform::ImagePickerController>(environment());
  picker->delegate = std::dynamic_pointer_cast<platform::ImagePickerControllerDelegate>(shared_from_this());
  picker->sourceType = platform::ImagePickerSourceType::photoLibrary;
  picker->modalPresentationStyle = platform::ModalPresentationStyle::fullScreen;
  present(picker, true);
}

void DocumentGalleryPicker::stopScanning() { Log::info("Stopped Scannig"); }

void DocumentGalleryPicker::imagePickerDidFinishPicking(platform::ImagePickerController& picker,
                                                        const platform::PickedMedia& media) {
  std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
  std::weak_ptr<platform::Dispatcher> weakDispatcher = environment()->dispatcher;
  const platform::ImagePtr image = media.originalImage;  // the picture as taken, never an edit
  picker.dismiss(true, [weakSelf, weakDispatcher, image] {
    auto dispatcher = weakDispatcher.lock();
    if (!dispatcher) return;
    // Posted and not called directly, so deliver runs after the picker's completion callback has
    // returned.
    dispatcher->post([weakSelf, image] {
      if (auto self = std::static_pointer_cast<DocumentGalleryPicker>(weakSelf.lock())) self->deliver(image);
    });
  });
}

void DocumentGalleryPicker::deliver(const platform::ImagePtr& image) {
  // A picture without pixels can be neither shown nor searched: the flow
  // hears of it rather than waiting for its time-out.
  if (!image || image->empty()) {
    if (auto delegate = pickerDelegate.lock()) delegate->didFailWithError(*this, ArdenlumeError::errorReadingDocument());
    return;
  }
  // Shown before the search starts, so the user sees the picture while the outline is being looked
  // for.
  if (auto selected = selectedImageView.lock()) selected->image = image;
  std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
  // Both the path with a detector and the one without end here. The block owns the image, and it
  // drops the result if the screen has gone by the time the search ends.
  auto report = [weakSelf, image](std::optional<Quadrilateral> quad) {
    auto self = std::static_pointer_cast<DocumentGalleryPicker>(weakSelf.lock());
    if (!self) return;
    if (auto delegate = self->pickerDelegate.lock()) delegate->didPickImage(*self, image, quad);
  };
  const auto& detector = environment()->rectangleDetector;
  if (!detector) {
    // Without a detector the picture still goes to the delegate, with no outline, so the flow gets
    // its answer.
    report(std::nullopt);
    return;
  }
  detectRectangle(image, *detector, report);
}

void DocumentGalleryPicker::imagePickerDidCancel(platform::ImagePickerController& picker) {
  (void)picker;
  std::weak_ptr<platform::ViewController> weakSelf = weak_from_this();
  std::weak_ptr<platform::Dispatcher> weakDispatcher = environment()->dispatcher;
  // Called on this screen, which presented the picker, and without animation. The delegate hears
  // of the cancel only after the closing is done, because it may then remove this screen too.
  dismiss(false, [weakSelf, weakDispatcher] {
    auto dispatcher = weakDispatcher.lock();
    if (!dispatcher) return;
    dispatcher->post([weakSelf] {
      auto self = std::static_pointer_cast<DocumentGalleryPicker>(weakSelf.lock());
      if (!self) return;
      if (auto delegate = self->dismissDelegate.lock()) delegate->dismiss();
    });
  });
}

}  // namespace ardenlume
