/*
 * Declares the controller that carries one passport scan through its stages and is itself the
 * delegate for the picker, preview, chip and barcode steps. Their callbacks arrive here beside the
 * show and handle methods, so one object holds the state the stages share: the configuration, the
 * two API managers and the printed page's result. The network answer given to
 * handleClassifyResponse wraps an OpticalResult, the same type that opticalResult keeps for the
 * later steps.
 */
#pragma once
// The passport flow: the printed page from the MRZ camera or the photo
// library, the server's classification on the preview screen, then the chip
// when the configuration and the document call for it, and one result.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/optical_result.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "capture/document_picker.hpp"
#include "capture/document_preview.hpp"
#include "network/nfc_scanner_api_manager.hpp"
#include "network/passport_scanner_api_manager.hpp"
#include "passport/barcode_scanner_controller_delegate.hpp"
#include "passport/document_scanner_controller.hpp"
#include "passport/nfc_scanner_controller_type.hpp"

namespace ardenlume {

class PassportScannerController final : public DocumentScannerController,
                                        public DocumentPickerDelegate,
                                        public DocumentPreviewControllerDelegate,
                                        public NFCScannerControllerDelegate,
                                        public BarcodeScannerControllerDelegate {
 public:
  PassportScannerController(std::shared_ptr<platform::Environment> environment,
                            PassportScannerConfiguration configuration, std::shared_ptr<const APIService> apiService);

  static constexpr const char* kGuidelinesText =
      "\n* Ensure the passport page is inside the box.\n\n* Ensure the passport is properly lighted with no "
      "reflection and a clear face picture.\n";

  // Both managers are held by value, so they are destroyed together with the controller.
  PassportScannerAPIManager passportScannerManager;
  NFCScannerAPIManager nfcScannerManager;
  // The constructor takes a plain configuration, but this field can be empty, so code that reads
  // it has to test it before dereferencing.
  std::optional<PassportScannerConfiguration> configuration;
  // The printed page's result (in chip mode: the host's).
  std::shared_ptr<OpticalResult> opticalResult;

  void viewDidLoad() override;

  void showMRZScanner();
  void showGalleryPicker();
  void showPreview(const platform::ImagePtr& image);
  void showNFCScanner();

  // DocumentPickerDelegate.
  void didPickImage(DocumentPickableController& picker, platform::ImagePtr image,
                    std::optional<Quadrilateral> quad) override;
  // Three overloads share this name. The picker and chip versions differ in their first parameter
  // and the barcode version takes just the error, so each must keep the exact signature of its own
  // delegate interface.
  void didFailWithError(DocumentPickableController& picker, ArdenlumeError error) override;

  // DocumentPreviewControllerDelegate.
  void previewDidAppear(PreviewControllerType& preview, platform::ImagePtr image) override;
  // Proceed and edit taps have no effect in this flow; of the three tap callbacks, didTapRescan is
  // the one without an empty body here.
  void didTapProceed() override {}
  void didTapEdit() override {}
  void didTapRescan() override;

  void classifyPassport(const platform::ImagePtr& image);
  void handleClassifyResponse(const ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>& result);
  void routeAfterOpticalScan();
  void finishWithOpticalResult();

  // NFCScannerControllerDelegate.
  void didReadElectronicResult(NFCScannerControllerType& controller,
                               std::shared_ptr<ElectronicResult> result) override;
  void didFailWithError(NFCScannerControllerType& controller, ArdenlumeError error) override;
  void handleChipResult(const std::shared_ptr<ElectronicResult>& result);
  void handleChipFailure(const ArdenlumeError& error);

  // BarcodeScannerControllerDelegate.
  void handleBarcodeData(std::shared_ptr<BarcodeData> data) override;
  void didFailWithError(ArdenlumeError error) override;

  // 1 when the two MRZ texts are equal ignoring letter case, else 0.
  [[nodiscard]] static std::int64_t mrzMatch(const std::string& optical, const std::string& electronic);

 protected:
  [[nodiscard]] std::optional<std::string> guidelinesText() const override;

 private:
  // A callback that holds this weak pointer does not keep the controller alive, and must lock it
  // and check for null before use.
  [[nodiscard]] std::weak_ptr<PassportScannerController> weakSelf();
  [[nodiscard]] bool sourceIsGallery() const;
};

}  // namespace ardenlume
