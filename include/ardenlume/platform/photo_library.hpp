#pragma once
// Choosing a picture from the photo library. The picker is a screen that the
// kit presents; while it is shown it asks the environment's PhotoLibrary for
// the user's choice and reports it to its delegate on the main run loop.

#include <functional>
#include <memory>
#include <optional>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume::platform {

// What the user chose: the picture as taken, and an edited version if any.
struct ARDENLUME_EXPORT PickedMedia {
  ImagePtr originalImage;
  ImagePtr editedImage;
};

class ImagePickerController;

class ARDENLUME_EXPORT ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  virtual void imagePickerDidFinishPicking(ImagePickerController& picker, const PickedMedia& media) = 0;
  virtual void imagePickerDidCancel(ImagePickerController& picker) = 0;
};

class ARDENLUME_EXPORT PhotoLibrary {
 public:
  virtual ~PhotoLibrary() = default;
  // Asks the user for one picture; `answer` gets the choice, or nothing when
  // the user cancelled. It may be called on any thread, at most once.
  virtual void choosePicture(std::function<void(std::optional<PickedMedia>)> answer) = 0;
};

enum class ImagePickerSourceType { photoLibrary, camera };

class ARDENLUME_EXPORT ImagePickerController : public ViewController {
 public:
  explicit ImagePickerController(std::shared_ptr<Environment> environment) : ViewController(std::move(environment)) {}

  ImagePickerSourceType sourceType = ImagePickerSourceType::photoLibrary;
  std::weak_ptr<ImagePickerControllerDelegate> delegate;

  void viewDidAppear(bool animated) override;

 private:
  bool asked_ = false;
};

}  // namespace ardenlume::platform
