/*
 * Sends one side of an identity card to its endpoint and turns the reply into an optical result.
 * Each scan method keeps the submitted image until the reply arrives, then hands both to its
 * converter. The two converters run the same template and differ in the reply type and in the
 * image member they name.
 */
#include "network/id_card_scanner_api_manager.hpp"

namespace ardenlume {
namespace {

// The pointer to member selects the side's image slot, documentImage for the front and
// documentBackImage for the back.
template <typename Reply>
ArdenlumeNetworkResult<OpticalResultPtr> sideResult(const ArdenlumeNetworkResult<Reply>& reply,
                                                    const platform::ImagePtr& submitted,
                                                    platform::ImagePtr OpticalResult::*image) {
  if (!reply.isSuccess()) return ArdenlumeNetworkResult<OpticalResultPtr>::failure(reply.error());
  auto result = reply.value().opticalResult();
  if (!result) return ArdenlumeNetworkResult<OpticalResultPtr>::failure(ArdenlumeError::errorReadingDocument());
  // Checked after the reply is converted, so an image the server returned is kept and the
  // submitted one only fills a gap.
  if (!((*result).*image)) (*result).*image = submitted;
  return ArdenlumeNetworkResult<OpticalResultPtr>::success(std::move(result));
}

}  // namespace

ArdenlumeNetworkResult<OpticalResultPtr> IDCardScannerAPIManager::frontOpticalResult(
    const ArdenlumeNetworkResult<QIDDetailResponse>& reply, const platform::ImagePtr& submitted) const {
  return sideResult(reply, submitted, &OpticalResult::documentImage);
}

ArdenlumeNetworkResult<OpticalResultPtr> IDCardScannerAPIManager::backOpticalResult(
    const ArdenlumeNetworkResult<QIDDetailBackResponse>& reply, const platform::ImagePtr& submitted) const {
  return sideResult(reply, submitted, &OpticalResult::documentBackImage);
}

void IDCardScannerAPIManager::scanFront(const platform::ImagePtr& image, const std::string& key,
                                        NetworkCompletion<OpticalResultPtr> completion) const {
  // The lambda holds a copy of the manager, whose shared pointer keeps the service alive even if
  // the caller's manager is gone by then.
  apiService->classifyCropAndScanID(
      image, key, [manager = *this, image, completion = std::move(completion)](auto reply) {
        completion(manager.frontOpticalResult(reply, image));
      });
}

void IDCardScannerAPIManager::scanBack(const platform::ImagePtr& image, const std::string& key,
                                       NetworkCompletion<OpticalResultPtr> completion) const {
  apiService->scanAndCropBackQID(image, key,
                                 [manager = *this, image, completion = std::move(completion)](auto reply) {
                                   completion(manager.backOpticalResult(reply, image));
                                 });
}

}  // namespace ardenlume
