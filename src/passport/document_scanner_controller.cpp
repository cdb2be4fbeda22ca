/*
 * Drives a document flow as a chain of callbacks: service check, key request, loader dismissal,
 * optional alert, then the top screen's start together with the timer. A failed step leaves the
 * chain through report, as do a timeout and a cancel. Callbacks hold the flow weakly, so a step
 * that arrives after the flow is gone does nothing. The key must be stored and passed on before
 * scanning starts, and tornDown_, once set, blocks both a later start and results still waiting in
 * the queue.
 */
#include "passport/document_scanner_controller.hpp"

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/view_controller_extensions.hpp"
#include "capture/document_picker.hpp"
#include "logging/log.hpp"
#include "passport/nfc_scanner_controller_type.hpp"

namespace ardenlume {

DocumentScannerController::DocumentScannerController(std::shared_ptr<platform::Environment> environment,
                                                     std::shared_ptr<const APIService> apiService)
    : ArdenlumeNavigationController(std::move(environment)), initializationManager{std::move(apiService)} {}

DocumentScannerController::~DocumentScannerController() { stopTimer(); }

platform::Dispatcher& DocumentScannerController::dispatcher() const { return *environment()->dispatcher; }

// The flow must already be owned by a shared_ptr, so this cannot be used from the constructor or
// destructor. The destructor calls stopTimer only, which does not need it.
std::weak_ptr<DocumentScannerController> DocumentScannerController::weakSelf() {
  return std::static_pointer_cast<DocumentScannerController>(shared_from_this());
}

void DocumentScannerController::viewDidAppear(bool animated) {
  ArdenlumeNavigationController::viewDidAppear(animated);
  // Appearing again after a successful check must not repeat the handshake. After a failed check
  // isWSVerified is still false, so the next appearance tries again.
  if (isWSVerified || tornDown_) return;
  showLoader();
  Log::info("Verifying Document Reader status");
  if (!initializationManager.apiService) return;
  initializationManager.apiService->verifyWebService([weak = weakSelf()](ArdenlumeNetworkResult<bool> result) {
    if (auto self = weak.lock()) self->handleVersionResponse(result);
  });
}

void DocumentScannerController::handleVersionResponse(const ArdenlumeNetworkResult<bool>& result) {
  if (!result.isSuccess()) {
    hideLoader();
    Log::log(LogLevel::error,
             [&] { return "Document Reader failed to verify: " + result.error().localizedDescription(); });
    report(result.error());
    return;
  }
  Log::info("Document Reader webservice available");
  isWSVerified = true;
  requestHMACKey();
}

void DocumentScannerController::requestHMACKey() {
  Log::verbose("Getting HMAC Key");
  initializationManager.getHMACKey([weak = weakSelf()](ArdenlumeNetworkResult<std::string> result) {
    auto self = weak.lock();
    if (!self) return;
    // The key result waits until the loader is gone, because handling it may present the
    // guidelines alert on this same controller.
    self->hideLoaderThen([weak, result = std::move(result)] {
      if (auto flow = weak.lock()) flow->handleKeyResponse(result);
    });
  });
}

void DocumentScannerController::hideLoaderThen(platform::Task next) {
  dispatcher().post([weak = weakSelf(), next = std::move(next)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    // Clearing the member before the dismissal means that a second call finds no loader and goes
    // straight to its own next step.
    auto shown = std::exchange(self->loader, nullptr);
    // A loader that never made it on screen has nothing to dismiss and would
    // never call back: carry on at once.
    if (!shown || !shown->presentingViewController()) return next();
    shown->dismiss(false, std::move(next));
  });
}

void DocumentScannerController::handleKeyResponse(const ArdenlumeNetworkResult<std::string>& result) {
  if (!result.isSuccess()) {
    Log::log(LogLevel::error,
             [&] { return "Getting client HMAC Failed reason: " + result.error().localizedDescription(); });
    report(result.error());
    return;
  }
  Log::verbose("HMAC Key recieved: ");
  hmacKey = result.value();
  // Comes before showGuidelines, which may start the chip screen's reading at once when there is
  // no alert to show.
  passKeyToNFCScanner();
  showGuidelines();
}

// Reaches a chip screen only while it is on top of the stack; with another screen on top the call
// does nothing.
void DocumentScannerController::passKeyToNFCScanner() {
  if (auto chip = std::dynamic_pointer_cast<NFCScannerControllerType>(last())) chip->hmacKey = hmacKey;
}

void DocumentScannerController::showGuidelines() {
  auto text = guidelinesText();
  // Without text, or with guidelines turned off, scanning starts immediately. Otherwise it starts
  // from the OK button, so the scan timeout does not run while the user reads the alert.
  if (!text || !ArdenlumeConfiguration().showGuidelines) return startScanning();
  showAlert(*this, "Guidelines", *text, "OK", [weak = weakSelf()](const platform::AlertAction&) {
    if (auto self = weak.lock()) self->startScanning();
  });
}

void DocumentScannerController::startScanning() {
  // The alert's button can still be pressed after the host has stopped the flow.
  if (tornDown_) return;
  Log::info("Scanner Did Start");
  // An empty stack or a screen of neither kind fails both casts and ends in the camera error, with
  // no timer started.
  auto top = last();
  if (auto picker = std::dynamic_pointer_cast<DocumentPickableController>(top)) {
    picker->startScanning();
    startTimer();
  } else if (auto chip = std::dynamic_pointer_cast<NFCScannerControllerType>(top)) {
    chip->startReading();
    startTimer();
  } else {
    report(ArdenlumeError::cameraAccessFailed());
  }
}

void DocumentScannerController::startTimer() {
  // Replaces a running timer instead of adding a second one, so a repeated start gets the full
  // timeout again.
  stopTimer();
  // Held weakly: the timer never keeps a stopped flow alive.
  timer = dispatcher().scheduleTimer(ArdenlumeConfiguration().scanTimeout, [weak = weakSelf()] {
    if (auto self = weak.lock()) self->scanTimedOut();
  });
}

void DocumentScannerController::stopTimer() {
  if (auto running = std::exchange(timer, nullptr)) running->invalidate();
}

void DocumentScannerController::scanTimedOut() {
  // The one-shot timer has already fired, so it is dropped here and the stopTimer call in report
  // finds nothing to invalidate.
  timer = nullptr;
  report(ArdenlumeError::timeOut());
}

void DocumentScannerController::dismiss() { report(ArdenlumeError::canceled()); }

void DocumentScannerController::onMainLoop(std::function<void(DocumentScannerController&)> task) {
  if (dispatcher().isMainThread()) return task(*this);
  dispatcher().post([weak = weakSelf(), task = std::move(task)] {
    if (auto self = weak.lock()) task(*self);
  });
}

void DocumentScannerController::report(const ArdenlumeError& error,
                                       const std::function<void(ArdenlumeResult&)>& attach) {
  if (!dispatcher().isMainThread()) {
    return onMainLoop([error, attach](DocumentScannerController& self) { self.report(error, attach); });
  }
  stopTimer();
  if (tornDown_) return;
  auto result = std::make_shared<ArdenlumeResult>(error);
  if (attach) attach(*result);
  dispatcher().post([weak = weakSelf(), result] {
    auto self = weak.lock();
    // Checked a second time because tearDown may run between the post and this task; the first
    // check alone would let a waiting result reach the host.
    if (!self || self->tornDown_) return;
    if (auto receiver = self->scannerDelegate.lock()) receiver->scannerControllerDidComplete(*self, result);
  });
}

void DocumentScannerController::tearDown() {
  tornDown_ = true;
  stopTimer();
}

}  // namespace ardenlume
