/*
 * Sends one passport page to the service and turns the reply into the flow's result. The service's
 * callback hands the reply to makeOpticalResult, which keeps the reply's own values or overwrites
 * three of them from the result already held.
 */
#include "network/passport_scanner_api_manager.hpp"

namespace ardenlume {

ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>> PassportScannerAPIManager::makeOpticalResult(
    const ArdenlumeNetworkResult<MRZDetailResponse>& reply, const platform::ImagePtr& submitted) const {
  using Result = ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>;
  if (!reply.isSuccess()) return Result::failure(reply.error());
  auto result = reply.value().opticalResult();
  if (!result) return Result::failure(ArdenlumeError::errorReadingDocument());
  // Set before the message is looked at, so both success paths carry the page.
  result->documentImage = submitted;
  if (reply.value().message == "Done Parsing MRZ") return Result::success(std::move(result));
  if (!mrzScanResult) return Result::failure(ArdenlumeError::errorReadingDocument());
  // These assignments are unconditional: a value absent from the held result also replaces one the
  // reply had.
  result->dateOfBirth = mrzScanResult->dateOfBirth;
  result->dateOfExpiry = mrzScanResult->dateOfExpiry;
  result->documentNumber = mrzScanResult->documentNumber;
  return Result::success(std::move(result));
}

void PassportScannerAPIManager::scanPassport(const platform::ImagePtr& page, const std::string& key,
                                             NetworkCompletion<std::shared_ptr<OpticalResult>> completion) const {
  // The callback holds a copy of the manager rather than `this`, so it stays usable if the
  // caller's object is gone when the reply arrives.
  apiService->classifyCropDetectAndScanPassport(
      page, key, [manager = *this, page, completion = std::move(completion)](auto reply) {
        completion(manager.makeOpticalResult(reply, page));
      });
}

}  // namespace ardenlume
