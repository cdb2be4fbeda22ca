/*
 * Connects a metadata output to the camera view and passes its findings on. make() builds the
 * object and then sets it up; configureOutput registers the view as the output's receiver on the
 * processing queue and names the code types. Results and camera failures go to the weakly held
 * delegate, or nowhere once it is gone.
 */
#include "barcode/barcode_scanner_view.hpp"

namespace ardenlume {

using platform::MetadataObjectType;

std::shared_ptr<BarcodeScannerView> BarcodeScannerView::make(std::shared_ptr<platform::Environment> environment,
                                                             Rect frame) {
  // Setup waits until a shared_ptr owns the view, because the shared_from_this() in
  // configureOutput cannot work while the constructor runs.
  auto view = std::make_shared<BarcodeScannerView>(std::move(environment), frame);
  view->setupView();
  return view;
}

// The environment is copied into the base, not moved, because the same call also reads
// barcodeDetector through it and argument evaluation order is unspecified.
BarcodeScannerView::BarcodeScannerView(std::shared_ptr<platform::Environment> environment, Rect frame)
    : CameraSessionView(environment, frame, std::make_shared<platform::MetadataOutput>(environment->barcodeDetector)),
      metadataOutput(std::static_pointer_cast<platform::MetadataOutput>(output())) {
  cutoutView->documentFrameRatio = kDocumentFrameRatio;
  cutoutView->heightFillRatio = kHeightFillRatio;
  cutoutView->widthFillRatio = kWidthFillRatio;
}

std::vector<MetadataObjectType> BarcodeScannerView::codeTypes() {
  return {MetadataObjectType::ean8Code, MetadataObjectType::ean13Code, MetadataObjectType::pdf417Code,
          MetadataObjectType::qrCode};
}

void BarcodeScannerView::configureOutput() {
  metadataOutput->setMetadataObjectsDelegate(std::static_pointer_cast<BarcodeScannerView>(shared_from_this()),
                                             videoProcessQueue());
  metadataOutput->setMetadataObjectTypes(codeTypes());
}

void BarcodeScannerView::didOutputMetadataObjects(const platform::MetadataObjects& objects) {
  if (auto target = delegate.lock()) target->didOutputMetadataObjects(*this, objects);
}

void BarcodeScannerView::didFail() {
  if (auto target = delegate.lock()) target->didFailWithError(*this, ArdenlumeError::cameraAccessFailed());
}

}  // namespace ardenlume
