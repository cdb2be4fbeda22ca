/*
 * Passes a failed match request on unchanged and turns an answered one into a biometric result,
 * whatever status the server gave.
 */
#include "network/orv_matcher_api_manager.hpp"

namespace ardenlume {

ArdenlumeNetworkResult<std::shared_ptr<BiometricResult>> OrvMatcherAPIManager::mapMatchResult(
    const ArdenlumeNetworkResult<OrvMatcherICAOResponse>& reply) const {
  using Result = ArdenlumeNetworkResult<std::shared_ptr<BiometricResult>>;
  if (!reply.isSuccess()) return Result::failure(reply.error());
  return Result::success(reply.value().biometricResult());
}

}  // namespace ardenlume
