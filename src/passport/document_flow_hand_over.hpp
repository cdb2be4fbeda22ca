#pragma once
// The last step of both document flows: the flow's result becomes the host's
// one delegate call, with the forgery scores of the printed side merged into
// the chip's own forgery object when there is one.

#include <memory>

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"
#include "passport/scanner_controller_delegate.hpp"
#include "public/ardenlume_result.hpp"

namespace ardenlume {

class APIService;

// The forgery object the host receives: the electronic result's own (so the
// host sees the merged scores through it as well) or a new one, holding the
// optical result's scores.
[[nodiscard]] std::shared_ptr<ForgeryResults> mergedForgery(const ArdenlumeResult& result);

// Merges the forgery scores and, when `delegate` is set, calls it once.
void handOverDocumentResult(ScannerType& scanner, const std::shared_ptr<ArdenlumeDelegate>& delegate,
                            const ArdenlumeResult& result);

// Reports `error` straight to the host (no results), when it has a delegate.
void reportDocumentFailure(ScannerType& scanner, const ArdenlumeError& error);

// The service client an entry object builds from its configuration; nothing
// for an unusable address (reported by startScan) or a missing environment.
[[nodiscard]] std::shared_ptr<const APIService> makeEntryService(const ScannerConfiguration& configuration,
                                                                const std::shared_ptr<platform::Environment>& environment);

// What a document flow needs of the environment before it starts; the camera
// only when it scans the printed page itself.
[[nodiscard]] Status requireDocumentFlowMembers(const std::shared_ptr<platform::Environment>& environment,
                                                bool scansPage);

// Receives a document flow's result for its entry object, which it holds weakly.
class DocumentFlowReceiver final : public ScannerControllerDelegate {
 public:
  explicit DocumentFlowReceiver(std::weak_ptr<ScannerType> scanner) : scanner_(std::move(scanner)) {}
  void scannerControllerDidComplete(DocumentScannerController& controller,
                                    std::shared_ptr<ArdenlumeResult> result) override;

 private:
  std::weak_ptr<ScannerType> scanner_;
};

}  // namespace ardenlume
