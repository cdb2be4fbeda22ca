#pragma once
// The ID-card flow's camera screen: it embeds a fresh camera screen on every
// start and switches auto-capture on 2 seconds after that screen's first
// outline report; the photo and its outline go to the flow.

#include <cstdint>
#include <memory>
#include <optional>

#include "capture/camera_scanner_view_controller.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/document_picker.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

class DocumentCameraPicker final : public DismissableViewController,
                                   public DocumentPickableController,
                                   public CameraScannerViewOutputDelegate {
 public:
  static constexpr const char* sceneIdentifier = "DocumentCameraPicker";
  static constexpr double kAutoScanDelay = 2.0;

  explicit DocumentCameraPicker(std::shared_ptr<platform::Environment> environment);

  // Outlets.
  std::shared_ptr<platform::ImageView> gifImageView;
  std::shared_ptr<platform::View> cameraView;

  std::weak_ptr<DocumentPickerDelegate> pickerDelegate;
  bool isOCRSuccess = false;
  [[nodiscard]] const std::shared_ptr<CameraScannerViewController>& controller() const { return controller_; }
  [[nodiscard]] bool isDetectedFirstRect() const { return isDetectedFirstRect_; }

  // DocumentPickableController.
  [[nodiscard]] std::optional<Gif> animationGif() const override { return animationGif_; }
  void setAnimationGif(std::optional<Gif> gif) override;
  void startScanning() override;
  void stopScanning() override {}

  void enableAutoScan();

  void loadView() override;
  void configureView() override;

  // CameraScannerViewOutputDelegate.
  void captureScannerViewControllerDidFail(CameraScannerViewController& controller) override;
  void captureScannerViewController(CameraScannerViewController& controller, platform::ImagePtr image,
                                    std::optional<Quadrilateral> quad) override;
  void captureScannerViewController(CameraScannerViewController& controller, std::optional<Quadrilateral> quad,
                                    Size frameSize) override;

 private:
  [[nodiscard]] std::weak_ptr<DocumentCameraPicker> weakSelf();
  std::optional<Gif> animationGif_ = Gif::front();
  std::shared_ptr<CameraScannerViewController> controller_;
  bool isDetectedFirstRect_ = false;
  platform::CancelablePtr autoScanArming_;  // released with this screen: the arming never outlives it
};

}  // namespace ardenlume
