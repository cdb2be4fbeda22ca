/*
 * The host's entry point to the ID-card flow: it checks what the flow needs, sets up a controller
 * for it and presents that over the host's screen. Failures found before presenting go out through
 * reportFailure, while the running flow reports to receiver_. The scanner holds the flow and the
 * presenter weakly, so each use locks them first and copes with their being gone.
 */
#include "ardenlume/id_card_scanner.hpp"

#include "idcard/id_card_scanner_controller.hpp"
#include "network/api_service.hpp"
#include "passport/document_flow_hand_over.hpp"
#include "passport/scanner_controller_delegate.hpp"

namespace ardenlume {

std::shared_ptr<IDCardScanner> IDCardScanner::make(std::weak_ptr<platform::ViewController> presenter,
                                                   IDCardScannerConfiguration configuration,
                                                   std::shared_ptr<platform::Environment> environment) {
  std::shared_ptr<IDCardScanner> scanner(
      new IDCardScanner(std::move(presenter), std::move(configuration), std::move(environment)));
  // The receiver is built from the shared pointer to the scanner, which does not exist yet inside
  // the constructor; hence this second step, which must come before startScan hands receiver_ to a
  // flow.
  scanner->receiver_ = std::make_shared<DocumentFlowReceiver>(scanner);
  return scanner;
}

IDCardScanner::IDCardScanner(std::weak_ptr<platform::ViewController> presenter, IDCardScannerConfiguration configuration,
                             std::shared_ptr<platform::Environment> environment)
    : environment_(std::move(environment)), presenter_(std::move(presenter)), configuration_(std::move(configuration)) {
  apiService_ = makeEntryService(configuration_, environment_);
}

IDCardScanner::~IDCardScanner() {
  if (auto flow = flow_.lock()) flow->tearDown();
}

void IDCardScanner::reportFailure(const ArdenlumeError& error) { reportDocumentFailure(*this, error); }

void IDCardScanner::startScan(Completion completion) {
  const bool scansPage = configuration_.idScanningType != IDScanningType::chip;
  if (auto ready = requireDocumentFlowMembers(environment_, scansPage); !ready.ok()) return reportFailure(ready.error());
  // A null service is reported as an invalid URL, and only after the member check above has
  // passed.
  if (!apiService_) {
    return reportFailure(
        ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(configuration_.url)));
  }
  auto flow = std::make_shared<IDCardScannerController>(environment_, configuration_, apiService_);
  flow->scannerDelegate = receiver_;
  // A back side scanned alone has no front side before it to supply the country, so the host must
  // have given it: issuingState_ wins, then the state in opticalResult_.
  if (configuration_.scannerFlow == IDScanFlow::singleSide && configuration_.scanSide == IDScanSides::back) {
    auto state = issuingState_;
    if (!state && opticalResult_) state = opticalResult_->issuingState;
    // An empty state passes here and fails later, when the back side cannot be routed.
    if (!state) return reportFailure(ArdenlumeError::initializationFailed(InitializationFailureReason::noIssuingState()));
    // The state takes the place of the classification a front side would have brought, so it has
    // to be set before the flow is presented.
    IDClassifyResponse classification;
    classification.classificationCountry = *state;
    flow->classifyResult = classification;
  }
  // Set before presenting, since the controller hands it to the chip screen as soon as its view
  // loads.
  if (configuration_.idScanningType == IDScanningType::chip) flow->opticalResult = opticalResult_;
  flow->modalPresentationStyle = platform::ModalPresentationStyle::overFullScreen;
  auto host = presenter();
  if (!host) return;
  // flow_ does not keep the controller alive. It is stored only once there is a host to present
  // it, so stopScan and the destructor find nothing to tear down otherwise.
  flow_ = flow;
  host->present(flow, true, std::move(completion));
}

void IDCardScanner::stopScan(Completion completion) {
  // Nothing reaches the host once it has stopped the flow.
  if (auto flow = flow_.lock()) flow->tearDown();
  if (!environment_ || !environment_->dispatcher) return;
  // Captures a copy of the weak presenter and not the scanner, so the task can still run after the
  // scanner is gone. The lambda is mutable because the completion is moved out of it.
  environment_->dispatcher->post([presenter = presenter_, completion = std::move(completion)]() mutable {
    if (auto host = presenter.lock()) host->dismiss(true, std::move(completion));
  });
}

}  // namespace ardenlume
