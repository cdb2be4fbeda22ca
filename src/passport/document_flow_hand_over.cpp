#include "passport/document_flow_hand_over.hpp"

namespace ardenlume {

std::shared_ptr<ForgeryResults> mergedForgery(const ArdenlumeResult& result) {
  auto forgery = result.electronicResult && result.electronicResult->forgeryResult
                     ? result.electronicResult->forgeryResult
                     : std::make_shared<ForgeryResults>();
  if (result.opticalResult && result.opticalResult->forgeryResult) {
    forgery->copyScores(result.opticalResult->forgeryResult);
  }
  return forgery;
}

void handOverDocumentResult(ScannerType& scanner, const std::shared_ptr<ArdenlumeDelegate>& delegate,
                            const ArdenlumeResult& result) {
  auto forgery = mergedForgery(result);
  if (!delegate) return;
  auto outcome = std::make_shared<FinalResult>(result.code, result.message);
  delegate->scanner(scanner, outcome, result.opticalResult, result.electronicResult, forgery, result.barcodeData);
}

}  // namespace ardenlume
