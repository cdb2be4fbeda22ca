#pragma once
// The photo-library picker: presents the system photo picker, shows the
// chosen picture, looks for the document's outline in it and hands both to
// the flow. Cancelling the system picker cancels the flow.

#include <memory>
#include <optional>

#include "ardenlume/platform/photo_library.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/document_picker.hpp"

namespace ardenlume {

class DocumentGalleryPicker : public DismissableViewController,
                              public DocumentPickableController,
                              public platform::ImagePickerControllerDelegate {
 public:
  static constexpr const char* sceneIdentifier = "DocumentGalleryPicker";

  explicit DocumentGalleryPicker(std::shared_ptr<platform::Environment> environment)
      : DismissableViewController(std::move(environment)) {}

  std::weak_ptr<platform::ImageView> gifImageView;
  std::weak_ptr<platform::ImageView> selectedImageView;
  bool isOCRSuccess = false;
  std::weak_ptr<DocumentPickerDelegate> pickerDelegate;

  [[nodiscard]] std::optional<Gif> animationGif() const override { return animationGif_; }
  void setAnimationGif(std::optional<Gif> gif) override;
  // Presents a new system photo picker.
  void startScanning() override;
  // Only logs: a system picker on display stays.
  void stopScanning() override;

  void imagePickerDidFinishPicking(platform::ImagePickerController& picker,
                                   const platform::PickedMedia& media) override;
  void imagePickerDidCancel(platform::ImagePickerController& picker) override;

  void loadView() override;
  void configureView() override;

 private:
  void deliver(const platform::ImagePtr& image);
  std::optional<Gif> animationGif_ = Gif::front();
};

}  // namespace ardenlume
