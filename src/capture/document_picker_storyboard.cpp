#include "capture/document_picker_storyboard.hpp"

namespace ardenlume {

platform::Storyboard documentPickerStoryboard(std::shared_ptr<platform::Environment> environment) {
  platform::Storyboard storyboard("DocumentPicker", std::move(environment));
  // Each scene registers the screen type of the same name here.
  return storyboard;
}

}  // namespace ardenlume
