#pragma once
// The handshake as a flow sees it: the key exchange that gives the flow its
// signing key.

#include <memory>
#include <string>

#include "network/api_service_protocols.hpp"

namespace ardenlume {

struct InitializationAPIManager {
  std::shared_ptr<const InitializationAPIService> apiService;

  // The flow's key; a refusal becomes the `message` error with the server's
  // message, a failed request its network error. Once, on the main run loop.
  void getHMACKey(NetworkCompletion<std::string> completion) const;
};

}  // namespace ardenlume
