#pragma once
// The preview of a captured document: the image, a scanning bar over it while
// the flow asks the server, and up to three buttons (rescan, edit, proceed).
// It decides nothing itself: it reports its appearance and the buttons to its
// delegate and lets the flow drive its looks.

#include <memory>
#include <optional>

#include "ardenlume/scanner_configuration.hpp"
#include "capture/camera_corner_view.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/document_preview.hpp"
#include "extensions/gif.hpp"

namespace ardenlume {

class DocumentPreviewViewController : public DismissableViewController, public PreviewControllerType {
 public:
  static constexpr const char* sceneIdentifier = "DocumentPreviewViewController";

  explicit DocumentPreviewViewController(std::shared_ptr<platform::Environment> environment)
      : DismissableViewController(std::move(environment)) {}

  std::weak_ptr<platform::View> logoContainer;
  std::weak_ptr<platform::ImageView> scannedImageView;
  std::weak_ptr<platform::Button> editButton;
  std::weak_ptr<platform::Button> rescanButton;
  std::weak_ptr<platform::Button> proceedButton;
  std::weak_ptr<platform::ImageView> gifImageView;
  std::weak_ptr<platform::View> buttonContainerView;
  // Created on first use.
  [[nodiscard]] const std::shared_ptr<CameraCornerView>& cornerView();
  platform::ImagePtr scannedImage;
  std::shared_ptr<const DocumentScannerConfiguration> configuration;
  std::weak_ptr<DocumentPreviewControllerDelegate> delegate;
  // Where the scanning bar runs, computed when the corner view is added.
  Rect cornerViewFrame;
  bool isHiddenProceedButton = true;
  bool isHiddenRescanButton = true;
  bool isHiddenEditButton = true;
  // Set by the flow once the server classified the document: the hint becomes "done".
  bool isClassificationDone = false;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void configureView() override;
  void ardenlumeLogo() override;

  void setupView();
  void addCornerView();
  void styleRescanButton(const DocumentScannerConfiguration& configuration);
  void styleProceedButton(const DocumentScannerConfiguration& configuration);
  // Removes the scanning bar, hides the corner marks and shows rescan.
  void stopScanAnimation();

  void rescanAction();
  void editAction();
  void proceedAction();

  // Plays a hint in the hint view (the flows use it for "done").
  void playHint(const Gif& gif);

 private:
  std::shared_ptr<CameraCornerView> cornerView_;
};

}  // namespace ardenlume
