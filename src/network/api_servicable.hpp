#pragma once
// What the entry objects share: the service built from their configuration.

#include <optional>

#include "network/api_service.hpp"

namespace ardenlume {

class APIServicable {
 public:
  virtual ~APIServicable() = default;

  // Absent when the configured address could not make a service.
  std::optional<APIService> apiService;

  // Stores a new service for `configuration`; on failure returns the error
  // ("Invalid service URL: ...") and leaves `apiService` as it was.
  [[nodiscard]] std::optional<ArdenlumeError> makeAPIService(const ScannerConfiguration& configuration,
                                                             const platform::Environment& environment) {
    auto made = APIService::make(configuration, environment);
    if (!made.isSuccess()) return made.error();
    apiService = std::move(made).value();
    return std::nullopt;
  }
};

}  // namespace ardenlume
