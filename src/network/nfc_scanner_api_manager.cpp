/*
 * Has the server decode a chip image and reduces the outcome to an image pointer, so callers see a
 * failed request as null and its reason only in the log.
 */
#include "network/nfc_scanner_api_manager.hpp"

#include "logging/log.hpp"
#include "network/reply_values.hpp"

namespace ardenlume {

void NFCScannerAPIManager::faceImageResult(const ArdenlumeNetworkResult<J2KimageResponse>& reply,
                                           const std::function<void(platform::ImagePtr)>& completion) const {
  if (!reply.isSuccess()) {
    Log::log(LogLevel::error,
             [&] { return "J2000 decoding error reason: " + reply.error().localizedDescription(); });
    return completion(nullptr);
  }
  completion(imageFromText(reply.value().image));
}

void NFCScannerAPIManager::decodeFaceImage(const std::string& imageText, const std::string& key,
                                           std::function<void(platform::ImagePtr)> completion) const {
  // The copied manager shares ownership of the service, so the lambda does not depend on the
  // caller's manager outliving the request.
  apiService->decodeImage(imageText, key, [manager = *this, completion = std::move(completion)](auto reply) {
    manager.faceImageResult(reply, completion);
  });
}

}  // namespace ardenlume
