#pragma once
// Face matching as the flows see it: a match reply becomes a biometric result.

#include <memory>

#include "ardenlume/biometric_result.hpp"
#include "network/api_service_protocols.hpp"

namespace ardenlume {

struct OrvMatcherAPIManager {
  std::shared_ptr<const MatcherAPIService> apiService;

  // A failure passes through unchanged; a reply always gives a result.
  [[nodiscard]] ArdenlumeNetworkResult<std::shared_ptr<BiometricResult>> mapMatchResult(
      const ArdenlumeNetworkResult<OrvMatcherICAOResponse>& reply) const;
};

}  // namespace ardenlume
