#pragma once
// Turns the Qatar identity-card replies into results for the ID-card flow.

#include <memory>

#include "ardenlume/optical_result.hpp"
#include "network/api_service_protocols.hpp"

namespace ardenlume {

using OpticalResultPtr = std::shared_ptr<OpticalResult>;

struct IDCardScannerAPIManager {
  std::shared_ptr<const DocumentReaderAPIService> apiService;

  // A failed request passes through; a refused reply is `errorReadingDocument`;
  // a result without a document image takes the submitted one.
  [[nodiscard]] ArdenlumeNetworkResult<OpticalResultPtr> frontOpticalResult(
      const ArdenlumeNetworkResult<QIDDetailResponse>& reply, const platform::ImagePtr& submitted) const;
  // The same for the back side, filling `documentBackImage`.
  [[nodiscard]] ArdenlumeNetworkResult<OpticalResultPtr> backOpticalResult(
      const ArdenlumeNetworkResult<QIDDetailBackResponse>& reply, const platform::ImagePtr& submitted) const;

  // Sends the side to its endpoint and converts the reply as above.
  void scanFront(const platform::ImagePtr& image, const std::string& key,
                 NetworkCompletion<OpticalResultPtr> completion) const;
  void scanBack(const platform::ImagePtr& image, const std::string& key,
                NetworkCompletion<OpticalResultPtr> completion) const;
};

}  // namespace ardenlume
