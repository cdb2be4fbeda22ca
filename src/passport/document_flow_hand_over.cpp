/*
 * Carries a finished or failed document flow to the host's delegate, and prepares what an entry
 * object needs before a flow starts. A finished flow arrives at DocumentFlowReceiver, which looks
 * up the scanner and its current delegate and passes both on for the merge and the call. A failure
 * skips the merge and passes null for the results.
 */
#include "passport/document_flow_hand_over.hpp"

#include "network/api_service.hpp"

namespace ardenlume {

std::shared_ptr<ForgeryResults> mergedForgery(const ArdenlumeResult& result) {
  auto forgery = result.electronicResult && result.electronicResult->forgeryResult
                     ? result.electronicResult->forgeryResult
                     : std::make_shared<ForgeryResults>();
  if (result.opticalResult && result.opticalResult->forgeryResult) {
    // When the electronic result has its own forgery object, this writes into that shared object,
    // so the input result changes too.
    forgery->copyScores(result.opticalResult->forgeryResult);
  }
  return forgery;
}

void handOverDocumentResult(ScannerType& scanner, const std::shared_ptr<ArdenlumeDelegate>& delegate,
                            const ArdenlumeResult& result) {
  // Runs before the delegate check, so the electronic result's scores are merged even when there
  // is no delegate.
  auto forgery = mergedForgery(result);
  if (!delegate) return;
  auto outcome = std::make_shared<FinalResult>(result.code, result.message);
  delegate->scanner(scanner, outcome, result.opticalResult, result.electronicResult, forgery, result.barcodeData);
}

void reportDocumentFailure(ScannerType& scanner, const ArdenlumeError& error) {
  auto receiver = scanner.delegate();
  if (!receiver) return;
  receiver->scanner(scanner, std::make_shared<FinalResult>(error), nullptr, nullptr, nullptr, nullptr);
}

std::shared_ptr<const APIService> makeEntryService(const ScannerConfiguration& configuration,
                                                   const std::shared_ptr<platform::Environment>& environment) {
  if (!environment) return nullptr;
  auto made = APIService::make(configuration, *environment);
  if (!made.isSuccess()) return nullptr;
  return std::make_shared<const APIService>(std::move(made).value());
}

Status requireDocumentFlowMembers(const std::shared_ptr<platform::Environment>& environment, bool scansPage) {
  using Member = platform::EnvironmentMember;
  if (!scansPage) return platform::requireMembers(environment, {Member::dispatcher, Member::files, Member::http, Member::ui});
  return platform::requireMembers(environment,
                                  {Member::dispatcher, Member::files, Member::http, Member::ui, Member::camera});
}

void DocumentFlowReceiver::scannerControllerDidComplete(DocumentScannerController& /*controller*/,
                                                        std::shared_ptr<ArdenlumeResult> result) {
  // The lock keeps the scanner alive during the delegate call; when the scanner is already gone,
  // the result is dropped.
  auto scanner = scanner_.lock();
  if (!scanner || !result) return;
  handOverDocumentResult(*scanner, scanner->delegate(), *result);
}

}  // namespace ardenlume
