#pragma once
// The last step of both document flows: the flow's result becomes the host's
// one delegate call, with the forgery scores of the printed side merged into
// the chip's own forgery object when there is one.

#include <memory>

#include "ardenlume/scanner_type.hpp"
#include "public/ardenlume_result.hpp"

namespace ardenlume {

// The forgery object the host receives: the electronic result's own (so the
// host sees the merged scores through it as well) or a new one, holding the
// optical result's scores.
[[nodiscard]] std::shared_ptr<ForgeryResults> mergedForgery(const ArdenlumeResult& result);

// Merges the forgery scores and, when `delegate` is set, calls it once.
void handOverDocumentResult(ScannerType& scanner, const std::shared_ptr<ArdenlumeDelegate>& delegate,
                            const ArdenlumeResult& result);

}  // namespace ardenlume
