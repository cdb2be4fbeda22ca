#pragma once
// What the entry objects share: the service built from their configuration.

#include <optional>

#include "ardenlume/result.hpp"
#include "network/api_service.hpp"

namespace ardenlume {

class APIServicable {
 public:
  virtual ~APIServicable() = default;

  // Absent when the configured address could not make a service.
  std::optional<APIService> apiService;

  // Stores a new service for `configuration`; on failure returns the error
  // ("Invalid service URL: ...") and leaves `apiService` as it was.
  [[nodiscard]] Status makeAPIService(const ScannerConfiguration& configuration,
                                      const platform::Environment& environment) {
    ARDENLUME_ASSIGN_OR_RETURN(apiService, APIService::make(configuration, environment));
    return okStatus();
  }
};

}  // namespace ardenlume
