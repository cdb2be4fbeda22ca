#pragma once
// The selfie photo screen: the front camera's preview, one photo per tap,
// checked for a face before it goes to the flow.

#include "matcher/bio_metric_capture.hpp"
#include "matcher/face_cropper.hpp"

namespace ardenlume {

class FacePhotoCaptureController : public BioMetricCaptureController {
 public:
  static constexpr const char* sceneIdentifier = "FacePhotoCaptureController";
  explicit FacePhotoCaptureController(std::shared_ptr<platform::Environment> environment)
      : BioMetricCaptureController(std::move(environment)) {}

  void viewDidLoad() override;
  void setupCamera() override;
  void capturePhoto();
  // The capture button's action.
  void didTapOnTakePhotoButton() { capturePhoto(); }

 private:
  void handlePhoto(const platform::ImagePtr& image);
  void handleCrop(const FaceCropResult& result, const platform::ImagePtr& photo);
};

}  // namespace ardenlume
