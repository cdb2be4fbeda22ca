/*
 * Drives the ID-card flow as a navigation stack: a picker, then automatic cropping or the editor,
 * then a preview whose appearance starts the server request; a chip scan goes straight to the chip
 * screen. The screens know this controller only as their delegate and report back through the
 * callbacks here. What was captured gathers in scanResult, under the side that
 * configuration.scanSide names at that moment, so the side must not change between storing a scan
 * and storing its crop. Every outcome seen here, good or bad, leaves through report.
 */
#include "idcard/id_card_scanner_controller.hpp"

#include "ardenlume/platform/environment.hpp"
#include "capture/document_camera_picker.hpp"
#include "capture/document_gallery_picker.hpp"
#include "capture/document_picker_storyboard.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "extensions/image_helpers.hpp"
#include "extensions/instantiate.hpp"
#include "idcard/id_edit_view_controller.hpp"
#include "idcard/id_scanner_storyboard.hpp"
#include "passport/nfc_scanner_view_controller.hpp"
#include "passport/passport_scanner_storyboard.hpp"

namespace ardenlume {

IDCardScannerController::IDCardScannerController(std::shared_ptr<platform::Environment> environment,
                                                 IDCardScannerConfiguration config,
                                                 std::shared_ptr<const APIService> apiService)
    : DocumentScannerController(std::move(environment), apiService),
      idScannerManager{apiService},
      matcherManager{apiService},
      nfcScannerManager{apiService},
      configuration(std::move(config)) {}

// shared_from_this needs a shared pointer that already owns this object, so this cannot be used
// from the constructor. The static cast only restores the type the base class hides.
std::weak_ptr<IDCardScannerController> IDCardScannerController::weakSelf() {
  return std::static_pointer_cast<IDCardScannerController>(shared_from_this());
}

std::optional<std::string> IDCardScannerController::guidelinesText() const {
  // An unset source counts as the camera.
  if (configuration.scannerSource == ScannerSource::gallery) return std::nullopt;
  // A chip scan shows no document picker, so there is no camera screen to guide.
  if (configuration.idScanningType == IDScanningType::chip) return std::nullopt;
  return std::string(kGuidelinesText);
}

void IDCardScannerController::viewDidLoad() {
  DocumentScannerController::viewDidLoad();
  if (configuration.idScanningType == IDScanningType::chip) return showNFCScanner();
  showDocumentPicker();
}

void IDCardScannerController::showNFCScanner() {
  auto chip = instantiate<NFCScannerViewController>(passportScannerStoryboard(environment()));
  // The optical result must have been set by now; IDCardScanner::startScan does so before it
  // presents the flow. didReadElectronicResult fails without it, even after a good chip read.
  chip->scanResult = opticalResult;
  chip->scannerDelegate = std::static_pointer_cast<NFCScannerControllerDelegate>(weakSelf().lock());
  chip->dismissDelegate = std::static_pointer_cast<DismissDelegate>(weakSelf().lock());
  chip->nfcScannerManager = nfcScannerManager;
  chip->hmacKey = hmacKey;
  chip->title = configuration.scannerTitle;
  pushViewController(chip, true);
}

void IDCardScannerController::showDocumentPicker() {
  // The flip hint is for the second side of a two-sided scan, when the card is already in front of
  // the user. A back side scanned alone gets the same hint as a front.
  const auto hint = configuration.scanSide == IDScanSides::back && configuration.scannerFlow == IDScanFlow::doubleSide
                        ? Gif::flip()
                        : Gif::front();
  auto self = weakSelf().lock();
  platform::ViewControllerPtr screen;
  if (configuration.scannerSource == ScannerSource::gallery) {
    auto picker = instantiate<DocumentGalleryPicker>(documentPickerStoryboard(environment()));
    picker->pickerDelegate = std::static_pointer_cast<DocumentPickerDelegate>(self);
    picker->dismissDelegate = std::static_pointer_cast<DismissDelegate>(self);
    picker->title = configuration.scannerTitle;
    picker->setAnimationGif(hint);
    screen = picker;
  } else {
    auto picker = instantiate<DocumentCameraPicker>(documentPickerStoryboard(environment()));
    picker->pickerDelegate = std::static_pointer_cast<DocumentPickerDelegate>(self);
    picker->dismissDelegate = std::static_pointer_cast<DismissDelegate>(self);
    picker->title = configuration.scannerTitle;
    picker->setAnimationGif(hint);
    screen = picker;
  }
  // Replaces the whole stack where the other screens are pushed, so the user cannot go back to the
  // preview of an earlier side or attempt.
  setViewControllers({screen}, true);
}

void IDCardScannerController::storeScannedImage(const platform::ImagePtr& image, std::optional<Quadrilateral> quad) {
  if (!scanResult) scanResult = IDCardScan{};
  // Overwrites the side's whole record, so a rescan also drops the crop of the previous attempt;
  // the other side stays as it was.
  scanResult->side(configuration.scanSide) = DocumentScan{image, nullptr, quad};
}

void IDCardScannerController::storeCroppedImage(const platform::ImagePtr& image) {
  if (!scanResult) scanResult = IDCardScan{};
  auto& side = scanResult->side(configuration.scanSide);
  // A crop may arrive with no scan stored for the side. An existing record keeps its scanned image
  // and outline, and only the crop changes.
  if (!side) side = DocumentScan{};
  side->croppedImage = image;
}

void IDCardScannerController::didPickImage(DocumentPickableController& /*picker*/, platform::ImagePtr image,
                                           std::optional<Quadrilateral> quad) {
  // Stored before the branches below, because showEditScreen passes scanResult on to the editor.
  storeScannedImage(image, quad);
  if (!configuration.isEnabledAutoCropping) {
    // An editor with nothing to edit would leave the user stuck.
    if (!image) return report(ArdenlumeError::errorReadingDocument());
    return showEditScreen(true);
  }
  // Automatic cropping needs an outline: a picture without one ends in the error below. A
  // degenerate outline does not, since perspectiveCorrected then returns the picture itself and
  // the preview shows it uncropped.
  platform::ImagePtr cropped = image && quad ? perspectiveCorrected(image, *quad) : nullptr;
  if (!cropped) return report(ArdenlumeError::errorReadingDocument());
  storeCroppedImage(cropped);
  showPreview(cropped);
}

void IDCardScannerController::didFailWithError(DocumentPickableController& /*picker*/, ArdenlumeError error) {
  report(error);
}

void IDCardScannerController::showPreview(const platform::ImagePtr& image) {
  stopTimer();
  auto self = weakSelf().lock();
  auto preview = instantiate<DocumentPreviewViewController>(documentPickerStoryboard(environment()));
  preview->scannedImage = image;
  // A copy taken now: a later change to this controller's configuration, such as moving to the
  // other side, does not reach a preview already made.
  preview->configuration = std::make_shared<const IDCardScannerConfiguration>(configuration);
  preview->delegate = std::static_pointer_cast<DocumentPreviewControllerDelegate>(self);
  preview->dismissDelegate = std::static_pointer_cast<DismissDelegate>(self);
  preview->title = configuration.scannerTitle;
  pushViewController(preview, false);
}

// The editor is presented over the stack and not pushed onto it. Its crop comes back through
// didCropImage, which pushes a new preview.
void IDCardScannerController::showEditScreen(bool animated) {
  auto edit = instantiate<IDEditViewController>(idScannerStoryboard(environment()));
  edit->configuration = configuration;
  edit->scanResult = scanResult;
  edit->delegate = std::static_pointer_cast<IDEditViewDelegate>(weakSelf().lock());
  edit->modalPresentationStyle = platform::ModalPresentationStyle::overCurrentContext;
  present(edit, animated);
}

// The request starts here, once the preview is on screen, and not when the crop is made. Anything
// but front goes to the back's path, the same rule IDCardScan::side uses to choose the record.
void IDCardScannerController::previewDidAppear(PreviewControllerType& /*preview*/, platform::ImagePtr image) {
  if (configuration.scanSide == IDScanSides::front) return classifyFront(image);
  scanBack(image);
}

void IDCardScannerController::didTapProceed() { proceed(); }

void IDCardScannerController::didTapEdit() {
  // Takes the old preview off first, as didCropImage will push another; leaving it would stack one
  // preview per edit.
  popViewController(false);
  showEditScreen(true);
}

void IDCardScannerController::didTapRescan() {
  popViewController(false);
  startScanning();
}

void IDCardScannerController::didCropImage(platform::ImagePtr image) {
  // Stored before the preview is shown, so the record already holds the crop when previewDidAppear
  // starts the request.
  storeCroppedImage(image);
  showPreview(image);
}

void IDCardScannerController::editScreenDidCancel() { startScanning(); }

void IDCardScannerController::didReadElectronicResult(NFCScannerControllerType& /*controller*/,
                                                      std::shared_ptr<ElectronicResult> result) {
  // Both halves are needed: the chip's data is reported together with the optical result the flow
  // was started with.
  if (!opticalResult || !result) return report(ArdenlumeError::errorReadingDocument());
  // The chip's own portrait wins; the one from the printed side only fills a gap. This writes to
  // the shared result, so other holders of it see the face as well.
  if (!result->faceImage) result->faceImage = opticalResult->faceImage;
  report(ArdenlumeError::success(SuccessService::documentScan),
         [optical = opticalResult, result](ArdenlumeResult& outcome) {
           outcome.opticalResult = optical;
           outcome.electronicResult = result;
         });
}

void IDCardScannerController::didFailWithError(NFCScannerControllerType& /*controller*/, ArdenlumeError error) {
  report(error);
}

void IDCardScannerController::reportSuccess(std::shared_ptr<OpticalResult> result) {
  // A missing result is turned into a failure, so a success reported from here carries an optical
  // result.
  if (!result) return report(ArdenlumeError::errorReadingDocument());
  report(ArdenlumeError::success(SuccessService::documentScan),
         [result = std::move(result)](ArdenlumeResult& outcome) { outcome.opticalResult = result; });
}

}  // namespace ardenlume
