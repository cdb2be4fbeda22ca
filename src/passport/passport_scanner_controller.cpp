/*
 * Runs the document flow as a stack of screens and turns their answers into one report. The
 * configuration picks the first screen; a captured image opens the preview, whose appearance
 * starts the classification, and the stored optical result then decides between the chip screen
 * and finishing. A chip result is merged with the optical one, so that one must exist first, from
 * the page scan or set by the scanner that starts the flow. Successes and failures alike leave
 * through report().
 */
#include "passport/passport_scanner_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "capture/device_model.hpp"
#include "capture/document_gallery_picker.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "capture/passport_scanner_view_controller.hpp"
#include "extensions/gif.hpp"
#include "extensions/instantiate.hpp"
#include "logging/log.hpp"
#include "passport/nfc_scanner_view_controller.hpp"
#include "passport/passport_scanner_storyboard.hpp"
#include "public/text_case.hpp"

namespace ardenlume {

PassportScannerController::PassportScannerController(std::shared_ptr<platform::Environment> environment,
                                                     PassportScannerConfiguration config,
                                                     std::shared_ptr<const APIService> apiService)
    : DocumentScannerController(std::move(environment), apiService),
      passportScannerManager{apiService, nullptr},
      nfcScannerManager{apiService},
      configuration(std::move(config)) {}

std::weak_ptr<PassportScannerController> PassportScannerController::weakSelf() {
  // shared_from_this() needs an existing shared owner, so this cannot be used from the
  // constructor.
  return std::static_pointer_cast<PassportScannerController>(shared_from_this());
}

bool PassportScannerController::sourceIsGallery() const {
  return configuration && configuration->scannerSource == ScannerSource::gallery;
}

std::optional<std::string> PassportScannerController::guidelinesText() const {
  if (configuration && configuration->passportScanningType == PassportScanningType::optical &&
      configuration->scannerSource == ScannerSource::camera) {
    return std::string(kGuidelinesText);
  }
  return std::nullopt;
}

void PassportScannerController::viewDidLoad() {
  DocumentScannerController::viewDidLoad();
  // Without a configuration no screen is chosen and the stack is left as it is.
  if (!configuration) return;
  switch (configuration->passportScanningType) {
    case PassportScanningType::optical:
      if (configuration->scannerSource == ScannerSource::camera) showMRZScanner();
      if (configuration->scannerSource == ScannerSource::gallery) showGalleryPicker();
      break;
    case PassportScanningType::electronic:
    // Starts like electronic, because whether a chip read follows is known only after the page is
    // classified; see routeAfterOpticalScan.
    case PassportScanningType::automatic:
      showMRZScanner();
      break;
    case PassportScanningType::chip:
      showNFCScanner();
      break;
  }
}

void PassportScannerController::showMRZScanner() {
  auto scanner = instantiate<PassportScannerViewController>(passportScannerStoryboard(environment()));
  scanner->setAnimationGif(Gif::front());
  scanner->delegate = std::static_pointer_cast<DocumentPickerDelegate>(weakSelf().lock());
  scanner->dismissDelegate = std::static_pointer_cast<DismissDelegate>(weakSelf().lock());
  scanner->title = configuration ? configuration->scannerTitle : std::nullopt;
  // Replaces the whole stack, making the scanner its root; preview and chip screens are pushed on
  // top.
  setViewControllers({scanner}, true);
}

void PassportScannerController::showGalleryPicker() {
  auto picker = instantiate<DocumentGalleryPicker>(documentPickerStoryboard(environment()));
  picker->pickerDelegate = std::static_pointer_cast<DocumentPickerDelegate>(weakSelf().lock());
  picker->setAnimationGif(Gif::front());
  picker->dismissDelegate = std::static_pointer_cast<DismissDelegate>(weakSelf().lock());
  picker->title = configuration ? configuration->scannerTitle : std::nullopt;
  setViewControllers({picker}, true);
}

void PassportScannerController::didPickImage(DocumentPickableController& picker, platform::ImagePtr image,
                                             std::optional<Quadrilateral> /*quad*/) {
  if (image) {
    // Capture stops before the preview covers it; didTapRescan starts it again after removing the
    // preview.
    picker.stopScanning();
    showPreview(image);
    return;
  }
  // A missing image ends the flow only for the gallery. With the camera it is ignored and scanning
  // goes on.
  if (sourceIsGallery()) report(ArdenlumeError::errorReadingDocument());
}

void PassportScannerController::didFailWithError(DocumentPickableController& /*picker*/, ArdenlumeError error) {
  report(error);  // may arrive on the camera's session queue; report hops to the main loop
}

void PassportScannerController::showPreview(const platform::ImagePtr& image) {
  stopTimer();  // the capture phase is over
  auto preview = instantiate<DocumentPreviewViewController>(documentPickerStoryboard(environment()));
  preview->scannedImage = image;
  // The preview gets its own copy in the general configuration type, independent of this
  // controller's.
  if (configuration) preview->configuration = std::make_shared<const DocumentScannerConfiguration>(*configuration);
  preview->delegate = std::static_pointer_cast<DocumentPreviewControllerDelegate>(weakSelf().lock());
  preview->dismissDelegate = std::static_pointer_cast<DismissDelegate>(weakSelf().lock());
  preview->title = configuration ? configuration->scannerTitle : std::nullopt;
  pushViewController(preview, false);
}

void PassportScannerController::previewDidAppear(PreviewControllerType& preview, platform::ImagePtr /*image*/) {
  // The image is taken from the preview itself, not from the argument. Another kind of preview
  // gives null, which classifyPassport turns into a reading error.
  auto* shown = dynamic_cast<DocumentPreviewViewController*>(&preview);
  classifyPassport(shown ? shown->scannedImage : nullptr);
}

void PassportScannerController::didTapRescan() {
  popViewController(false);
  startScanning();
}

void PassportScannerController::classifyPassport(const platform::ImagePtr& image) {
  // The animation applies only when the top screen is the preview; classification goes ahead
  // either way.
  if (auto preview = std::dynamic_pointer_cast<DocumentPreviewViewController>(last())) {
    const auto& corner = preview->cornerView();
    corner->startAnimating(preview->cornerViewFrame);
    corner->setHidden(false);
    if (auto rescan = preview->rescanButton.lock()) rescan->setHidden(true);
  }
  // Passes on the result known so far, which is null when no earlier scan succeeded and none was
  // set.
  passportScannerManager.mrzScanResult = opticalResult;
  // A missing image takes the same path as a server answer, so the preview's animation is stopped
  // before the error is reported.
  if (!image) return handleClassifyResponse(
      ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>::failure(ArdenlumeError::errorReadingDocument()));
  passportScannerManager.scanPassport(image, hmacKey.value_or(""),
                                      [weak = weakSelf()](ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>> r) {
                                        if (auto self = weak.lock()) self->handleClassifyResponse(r);
                                      });
}

void PassportScannerController::handleClassifyResponse(
    const ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>& result) {
  // Done before the result is examined, so the animation ends on failure as well as on success.
  if (auto preview = std::dynamic_pointer_cast<DocumentPreviewViewController>(last())) preview->stopScanAnimation();
  if (!result.isSuccess()) return report(result.error());
  // Stored before routing, since both the routing and the chip screen read it from here.
  opticalResult = result.value();
  routeAfterOpticalScan();
}

// With the camera, electronic goes on to the chip in every case and automatic only if the page was
// recognised as an e-passport. Gallery images, the other types and a missing configuration finish
// with the page alone.
void PassportScannerController::routeAfterOpticalScan() {
  const bool camera = !sourceIsGallery();
  const auto type = configuration ? std::optional(configuration->passportScanningType) : std::nullopt;
  if (camera && type == PassportScanningType::electronic) return showNFCScanner();
  if (camera && type == PassportScanningType::automatic && opticalResult && opticalResult->isEPassport) {
    return showNFCScanner();
  }
  finishWithOpticalResult();
}

void PassportScannerController::finishWithOpticalResult() {
  if (!opticalResult) return report(ArdenlumeError::errorReadingDocument());
  // The lambda holds its own shared pointer, so a later change of opticalResult does not alter
  // what is reported.
  report(ArdenlumeError::success(SuccessService::documentScan),
         [optical = opticalResult](ArdenlumeResult& result) { result.opticalResult = optical; });
}

void PassportScannerController::showNFCScanner() {
  // The simulator has no NFC hardware, so the flow reports this instead of opening a screen that
  // could not read.
  if (deviceModel(environment()->device.modelIdentifier) == DeviceModel::simulator) {
    return report(ArdenlumeError::nfcNotAvailable());
  }
  auto chip = instantiate<NFCScannerViewController>(passportScannerStoryboard(environment()));
  // The chip screen chooses its kind of read from this result, so it has to be set before the
  // screen is pushed.
  chip->scanResult = opticalResult;
  chip->scannerDelegate = std::static_pointer_cast<NFCScannerControllerDelegate>(weakSelf().lock());
  chip->dismissDelegate = std::static_pointer_cast<DismissDelegate>(weakSelf().lock());
  chip->nfcScannerManager = nfcScannerManager;
  chip->hmacKey = hmacKey;
  chip->title = configuration ? configuration->scannerTitle : std::nullopt;
  pushViewController(chip, true);
}

void PassportScannerController::didReadElectronicResult(NFCScannerControllerType& /*controller*/,
                                                        std::shared_ptr<ElectronicResult> result) {
  handleChipResult(result);
}

void PassportScannerController::didFailWithError(NFCScannerControllerType& /*controller*/, ArdenlumeError error) {
  // The Emirates reader's own session reports on its queue.
  onMainLoop([error](DocumentScannerController& self) {
    // The error is captured by value because this may run after the delegate call has returned.
    static_cast<PassportScannerController&>(self).handleChipFailure(error);
  });
}

// Letter case is ignored: "p<uto" against "P<UTO" gives 1, while one differing character gives 0.
// The third value, -1, is set by handleChipResult when there was nothing to compare.
std::int64_t PassportScannerController::mrzMatch(const std::string& optical, const std::string& electronic) {
  return text::lower(optical) == text::lower(electronic) ? 1 : 0;
}

// Completes the chip result in place before reporting both results together. Either one missing is
// a reading error, because the report needs the pair.
void PassportScannerController::handleChipResult(const std::shared_ptr<ElectronicResult>& result) {
  if (!opticalResult || !result) return report(ArdenlumeError::errorReadingDocument());
  // The page's portrait stands in only when the chip gave none; a chip portrait is kept.
  if (!result->faceImage) result->faceImage = opticalResult->faceImage;
  // Marks the MRZ as not compared. It stays -1 unless both texts exist and are not empty, so a
  // missing MRZ is not mistaken for the 0 of a mismatch.
  if (result->forgeryResult) result->forgeryResult->mrzMatch = -1;
  // The server's reply conversion gives an empty text for a page without an
  // MRZ: that is no MRZ to compare.
  if (result->mrz && opticalResult->mrz && !result->mrz->empty() && !opticalResult->mrz->empty()) {
    const auto& optical = *opticalResult->mrz;
    const auto& electronic = *result->mrz;
    Log::log(LogLevel::info, [&] {
      return "Optical MRZ: " + optical + " Lenght: " + std::to_string(text::graphemes(optical).size());
    });
    Log::log(LogLevel::info, [&] {
      return "Electronic MRZ: " + electronic + " Lenght: " + std::to_string(text::graphemes(electronic).size());
    });
    if (result->forgeryResult) result->forgeryResult->mrzMatch = mrzMatch(optical, electronic);
  }
  report(ArdenlumeError::success(SuccessService::documentScan),
         [optical = opticalResult, result](ArdenlumeResult& outcome) {
           outcome.opticalResult = optical;
           outcome.electronicResult = result;
         });
}

// In automatic mode the page has already been read by the time the chip screen opens, so
// cancelling the chip read still delivers that result. Other errors, and a cancel in the other
// modes, are reported as failures.
void PassportScannerController::handleChipFailure(const ArdenlumeError& error) {
  const auto type = configuration ? std::optional(configuration->passportScanningType) : std::nullopt;
  if (type == PassportScanningType::automatic && error.kind() == ArdenlumeError::Case::canceled) {
    return finishWithOpticalResult();
  }
  report(error);
}

void PassportScannerController::handleBarcodeData(std::shared_ptr<BarcodeData> data) {
  // Barcode data is reported together with the page it belongs to, so without an optical result
  // this is a reading error.
  if (!opticalResult) return report(ArdenlumeError::errorReadingDocument());
  report(ArdenlumeError::success(SuccessService::documentScan),
         [optical = opticalResult, data](ArdenlumeResult& result) {
           result.opticalResult = optical;
           result.barcodeData = data;
         });
}

void PassportScannerController::didFailWithError(ArdenlumeError error) { report(error); }

}  // namespace ardenlume
