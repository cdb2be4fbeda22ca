#pragma once
// The contract between the selfie screens and the face-matching flow, and
// what the two screens share.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/platform/image.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "matcher/camera_configuration.hpp"
#include "matcher/capture_button.hpp"

namespace ardenlume {

class BioMetricCaptureControllerDelegate {
 public:
  virtual ~BioMetricCaptureControllerDelegate() = default;
  // A selfie: the photo screen passes its face crop (base64) and the photo,
  // the video screen the clip (base64) and no image.
  virtual void didCaptureFace(std::string media, platform::ImagePtr image) = 0;
  virtual void didFailCapture(ArdenlumeError error) = 0;
};

inline constexpr const char* kGuidelinesTitle = "Guidelines";
inline constexpr const char* kGuidelinesText =
    "\n* Hold your phone at eye level and look straight at the camera.\n\n* Please ensure that your face is properly "
    "lighted.\n\n* Ensure there is no hair fallen on your face and that the full face is visible to the camera.\n";

// The base of the two selfie screens: the preview, the corner marks, the
// capture button and the guidelines that come before the camera.
class BioMetricCaptureController : public DismissableViewController {
 public:
  explicit BioMetricCaptureController(std::shared_ptr<platform::Environment> environment);

  std::weak_ptr<BioMetricCaptureControllerDelegate> captureDelegate;
  // Whether the flow has a reference document: without one no camera starts.
  bool showPopup = false;
  std::shared_ptr<CameraConfiguration> cameraConfig;

  std::shared_ptr<CaptureButton> cameraButton;
  std::shared_ptr<platform::View> previewImageView;
  std::shared_ptr<class CameraCornerView> cornerRectView;
  platform::ConstraintPtr captureButtonBottomConstraint;

  void loadView() override;
  void viewDidLoad() override;

  virtual void setupCamera() = 0;

 protected:
  // The guidelines alert (when the settings ask for it), then `setupCamera`.
  void showGuidelinesThenSetupCamera();
  void reportFailure(const ArdenlumeError& error);
  void reportCapture(std::string media, platform::ImagePtr image);
};

}  // namespace ardenlume
