#pragma once
// The ID-card flow: front and back sides from the document camera or the
// photo library (or the chip in chip mode), automatic or manual cropping,
// the server's classification with routing by country, the back side, the
// face check of Qatar cards, and one result.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/scanner_configuration.hpp"
#include "capture/document_picker.hpp"
#include "capture/document_preview.hpp"
#include "capture/edit_image_view_controller.hpp"
#include "idcard/id_card_scan.hpp"
#include "network/id_card_scanner_api_manager.hpp"
#include "network/id_classify_response.hpp"
#include "network/nfc_scanner_api_manager.hpp"
#include "network/orv_matcher_api_manager.hpp"
#include "passport/document_scanner_controller.hpp"
#include "passport/nfc_scanner_controller_type.hpp"

namespace ardenlume {

class DocumentPreviewViewController;

// The edit screen's delegate: the screen that presented it (and dismisses
// it) and the receiver of the crop.
class IDEditViewDelegate : public EditImageViewDelegate {
 public:
  // The edit screen is gone after the user chose to scan again.
  virtual void editScreenDidCancel() = 0;
};

class IDCardScannerController final : public DocumentScannerController,
                                      public DocumentPickerDelegate,
                                      public DocumentPreviewControllerDelegate,
                                      public IDEditViewDelegate,
                                      public NFCScannerControllerDelegate {
 public:
  IDCardScannerController(std::shared_ptr<platform::Environment> environment, IDCardScannerConfiguration configuration,
                          std::shared_ptr<const APIService> apiService);

  static constexpr const char* kGuidelinesText =
      "\n* Ensure the ID is properly lighted with no light reflection and a clear face picture.\n\n* Ensure the ID "
      "is kept on a flat surface with edges of the ID visible to the Camera.\n\n* Ensure the distance between the ID "
      "and camera is between 10 \u2013 20 centimeters.\n\n* Ensure the ID is not on top of a white background.\n";

  IDCardScannerAPIManager idScannerManager;
  OrvMatcherAPIManager matcherManager;
  NFCScannerAPIManager nfcScannerManager;
  IDCardScannerConfiguration configuration;
  std::optional<IDCardScan> scanResult;
  // Chip mode only: the host's earlier optical result.
  std::shared_ptr<OpticalResult> opticalResult;
  std::optional<IDClassifyResponse> classifyResult;

  void viewDidLoad() override;
  void showNFCScanner();
  void showDocumentPicker();
  void showPreview(const platform::ImagePtr& image);
  void showEditScreen(bool animated);

  // DocumentPickerDelegate.
  void didPickImage(DocumentPickableController& picker, platform::ImagePtr image,
                    std::optional<Quadrilateral> quad) override;
  void didFailWithError(DocumentPickableController& picker, ArdenlumeError error) override;

  // DocumentPreviewControllerDelegate.
  void previewDidAppear(PreviewControllerType& preview, platform::ImagePtr image) override;
  void didTapProceed() override;
  void didTapEdit() override;
  void didTapRescan() override;

  // IDEditViewDelegate.
  void didCropImage(platform::ImagePtr image) override;
  void editScreenDidCancel() override;

  // NFCScannerControllerDelegate.
  void didReadElectronicResult(NFCScannerControllerType& controller,
                               std::shared_ptr<ElectronicResult> result) override;
  void didFailWithError(NFCScannerControllerType& controller, ArdenlumeError error) override;

  // Server steps, run once a side's preview is on screen.
  void classifyFront(const platform::ImagePtr& image);
  void scanBack(const platform::ImagePtr& image);
  void proceed();
  void finishClassification();

 protected:
  [[nodiscard]] std::optional<std::string> guidelinesText() const override;

 private:
  std::weak_ptr<IDCardScannerController> weakSelf();
  void storeScannedImage(const platform::ImagePtr& image, std::optional<Quadrilateral> quad);
  void storeCroppedImage(const platform::ImagePtr& image);
  void reportSuccess(std::shared_ptr<OpticalResult> result);

  void handleClassification(const platform::ImagePtr& image, const ArdenlumeNetworkResult<IDClassifyResponse>& reply);
  void scanQatarFront(const platform::ImagePtr& image);
  void scanQatarBack(const platform::ImagePtr& image);
  void scanOtherBack(const platform::ImagePtr& image);
  void matchFaces(const std::shared_ptr<OpticalResult>& back);
  void mergeBack(const std::shared_ptr<OpticalResult>& back);
  void showFlipPrompt();

  [[nodiscard]] std::shared_ptr<DocumentPreviewViewController> visiblePreview();
  void previewScanning();
  void previewStop();
};

}  // namespace ardenlume
