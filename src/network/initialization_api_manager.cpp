/*
 * Asks the service for the key and folds a failed request and a refusing reply into the same kind
 * of failure for the caller.
 */
#include "network/initialization_api_manager.hpp"

namespace ardenlume {

void InitializationAPIManager::getHMACKey(NetworkCompletion<std::string> completion) const {
  apiService->getKey([completion = std::move(completion)](ArdenlumeNetworkResult<GetKeyResponse> result) {
    if (!result.isSuccess()) return completion(ArdenlumeNetworkResult<std::string>::failure(result.error()));
    completion(result.value().keyResult());
  });
}

}  // namespace ardenlume
