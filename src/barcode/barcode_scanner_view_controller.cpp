/*
 * Runs the barcode screen, from building its views to handing parsed data to the delegate. Loading
 * creates the camera view, appearing starts it and disappearing stops it. Recognised codes arrive
 * on the processing queue, are posted to the dispatcher and parsed there. After a batch with a
 * readable code, detection stays off, with the semaphore held and no code types requested, until
 * startScanning rearms it.
 */
#include "barcode/barcode_scanner_view_controller.hpp"

#include "ardenlume/view_extensions.hpp"
#include "barcode/barcode_payload.hpp"

namespace ardenlume {

BarcodeScannerViewController::BarcodeScannerViewController(std::shared_ptr<platform::Environment> environment)
    : DismissableViewController(std::move(environment)) {}

std::weak_ptr<BarcodeScannerViewController> BarcodeScannerViewController::weakSelf() {
  return std::static_pointer_cast<BarcodeScannerViewController>(shared_from_this());
}

void BarcodeScannerViewController::setScannerDelegate(std::weak_ptr<BarcodeScannerControllerDelegate> delegate) {
  scannerDelegate_ = std::move(delegate);
}

void BarcodeScannerViewController::setIssuingState(std::optional<std::string> state) {
  issuingState_ = std::move(state);
}

void BarcodeScannerViewController::setAnimationGif(std::optional<Gif> gif) { animationGif_ = std::move(gif); }

void BarcodeScannerViewController::loadView() {
  DismissableViewController::loadView();
  const auto& root = view();
  scannerViewContainer = std::make_shared<platform::View>(root->bounds());
  scannerViewContainer->identifier = "scannerViewContainer";
  root->addSubview(scannerViewContainer);
  gifImageView = std::make_shared<platform::ImageView>();
  gifImageView->identifier = "gifImageView";
  gifImageView->contentMode = platform::ContentMode::scaleAspectFit;
  root->addSubview(gifImageView);
}

void BarcodeScannerViewController::viewDidLoad() {
  DismissableViewController::viewDidLoad();
  setupScannerView();
}

void BarcodeScannerViewController::setupScannerView() {
  if (scannerView_) return;
  scannerView_ = BarcodeScannerView::make(environment(), scannerViewContainer->bounds());
  scannerViewContainer->addSubview(scannerView_);
  fillSuperview(*scannerView_);
  scannerView_->delegate = weakSelf();
}

void BarcodeScannerViewController::viewDidAppear(bool animated) {
  DismissableViewController::viewDidAppear(animated);
  startScanning();
}

void BarcodeScannerViewController::viewDidDisappear(bool animated) {
  DismissableViewController::viewDidDisappear(animated);
  stopScanning();
}

void BarcodeScannerViewController::viewDidLayoutSubviews() {
  DismissableViewController::viewDidLayoutSubviews();
  // The container is resized first, because the camera view takes its frame from the container's
  // bounds.
  scannerViewContainer->setFrame(view()->bounds());
  if (scannerView_) {
    scannerView_->setFrame(scannerViewContainer->bounds());
    scannerView_->layoutIfNeeded();
  }
}

void BarcodeScannerViewController::startScanning() {
  if (!scannerView_) return;
  // Without this, a screen shown again after a successful read would run the camera but recognise
  // nothing.
  rearmDetection();
  scannerView_->startScanning();
}

void BarcodeScannerViewController::stopScanning() {
  if (scannerView_) scannerView_->stopSession();
}

void BarcodeScannerViewController::rearmDetection() {
  // Posted to the processing queue because didOutputMetadataObjects uses handedOver_ there, which
  // keeps the flag on one queue.
  scannerView_->videoProcessQueue()->async([weak = weakSelf()] {
    auto self = weak.lock();
    // A start with nothing handed over must not go on to the release, which would add a permit
    // nobody took.
    if (!self || !self->handedOver_) return;
    self->handedOver_ = false;
    self->scannerView_->metadataOutput->setMetadataObjectTypes(BarcodeScannerView::codeTypes());
    self->barcodeProcessingSemaphore_.release();
  });
}

void BarcodeScannerViewController::didOutputMetadataObjects(BarcodeScannerView& scanner,
                                                            const platform::MetadataObjects& objects) {
  if (!barcodeProcessingSemaphore_.try_acquire()) return;  // busy: the batch is dropped
  bool handedOver = false;
  for (const auto& object : objects) {
    const auto code = std::dynamic_pointer_cast<const platform::MachineReadableCodeObject>(object);
    if (!code || !code->stringValue() || code->stringValue()->empty()) continue;
    // The text is copied because the task may run after this call has returned, and the weak
    // pointer avoids keeping a closed screen alive. Each readable code posts its own task, so two
    // codes in one batch can give two delegate calls.
    environment()->dispatcher->post([weak = weakSelf(), text = *code->stringValue()] {
      if (auto self = weak.lock()) self->parseBarcode(text);
    });
    handedOver = true;
  }
  // Nothing was posted, so the permit goes back; otherwise the following batches would be dropped
  // as busy.
  if (!handedOver) {
    barcodeProcessingSemaphore_.release();
    return;
  }
  // The same code would be read again in every later frame.
  handedOver_ = true;
  // The permit stays taken, so batches still arriving are dropped until rearmDetection returns it.
  scanner.metadataOutput->setMetadataObjectTypes({});
}

void BarcodeScannerViewController::parseBarcode(const std::string& text) {
  // The qualified name is needed because this member hides the free function of the same name.
  // Text that cannot be read still reaches the delegate, as data with absent fields.
  auto data = ardenlume::parseBarcode(text, issuingState_);
  if (auto target = scannerDelegate_.lock()) target->handleBarcodeData(std::move(data));
}

void BarcodeScannerViewController::didFailWithError(BarcodeScannerView&, ArdenlumeError error) {
  if (auto target = scannerDelegate_.lock()) target->didFailWithError(error);
}

}  // namespace ardenlume
