#include "capture/document_picker_storyboard.hpp"

#include "capture/document_camera_picker.hpp"
#include "capture/document_gallery_picker.hpp"
#include "capture/document_preview_view_controller.hpp"

namespace ardenlume {

platform::Storyboard documentPickerStoryboard(std::shared_ptr<platform::Environment> environment) {
  platform::Storyboard storyboard("DocumentPicker", std::move(environment));
  // Each scene registers the screen type of the same name here.
  storyboard.registerScene<DocumentCameraPicker>();
  storyboard.registerScene<DocumentGalleryPicker>();
  storyboard.registerScene<DocumentPreviewViewController>();
  return storyboard;
}

}  // namespace ardenlume
