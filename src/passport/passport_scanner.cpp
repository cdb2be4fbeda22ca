/*
 * Starts and stops the document flow on behalf of a host screen. Each start builds a new flow
 * controller with the service made at construction, and presents it full screen; answers come back
 * through the receiver. The flow is held weakly, so stopping or destroying the scanner tears it
 * down only if it still exists.
 */
#include "ardenlume/passport_scanner.hpp"

#include "network/api_service.hpp"
#include "passport/document_flow_hand_over.hpp"
#include "passport/passport_scanner_controller.hpp"
#include "passport/scanner_controller_delegate.hpp"

namespace ardenlume {

std::shared_ptr<PassportScanner> PassportScanner::make(std::weak_ptr<platform::ViewController> presenter,
                                                       PassportScannerConfiguration configuration,
                                                       std::shared_ptr<platform::Environment> environment) {
  std::shared_ptr<PassportScanner> scanner(
      new PassportScanner(std::move(presenter), std::move(configuration), std::move(environment)));
  // The receiver needs a shared pointer to the finished scanner, which the constructor cannot
  // supply.
  scanner->receiver_ = std::make_shared<DocumentFlowReceiver>(scanner);
  return scanner;
}

PassportScanner::PassportScanner(std::weak_ptr<platform::ViewController> presenter,
                                 PassportScannerConfiguration configuration,
                                 std::shared_ptr<platform::Environment> environment)
    : environment_(std::move(environment)), presenter_(std::move(presenter)), configuration_(std::move(configuration)) {
  apiService_ = makeEntryService(configuration_, environment_);
}

PassportScanner::~PassportScanner() {
  if (auto flow = flow_.lock()) flow->tearDown();
}

void PassportScanner::reportFailure(const ArdenlumeError& error) { reportDocumentFailure(*this, error); }

void PassportScanner::startScan(Completion completion) {
  // A chip-only scan captures no page, so the check below is told not to ask for page scanning.
  const bool scansPage = configuration_.passportScanningType != PassportScanningType::chip;
  if (auto ready = requireDocumentFlowMembers(environment_, scansPage); !ready.ok()) return reportFailure(ready.error());
  // A service that could not be made at construction is reported here, when a scan is first asked
  // for.
  if (!apiService_) {
    return reportFailure(
        ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(configuration_.url)));
  }
  auto flow = std::make_shared<PassportScannerController>(environment_, configuration_, apiService_);
  flow->scannerDelegate = receiver_;
  // Without a page step the flow has no optical result of its own, and the chip screen needs one.
  if (configuration_.passportScanningType == PassportScanningType::chip) flow->opticalResult = opticalResult_;
  flow->modalPresentationStyle = platform::ModalPresentationStyle::overFullScreen;
  auto host = presenter();
  if (!host) return;
  // Set only once there is a host, so flow_ does not refer to a flow that was never handed to one.
  flow_ = flow;
  host->present(flow, true, std::move(completion));
}

void PassportScanner::stopScan(Completion completion) {
  // Nothing reaches the host once it has stopped the flow.
  if (auto flow = flow_.lock()) flow->tearDown();
  auto host = presenter();
  if (!host) return;
  host->dismiss(true, std::move(completion));
}

}  // namespace ardenlume
