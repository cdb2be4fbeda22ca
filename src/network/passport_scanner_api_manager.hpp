#pragma once
// Finishes the passport flow's result from the server's MRZ reply, falling
// back on the flow's earlier result when the server did not finish parsing.

#include <memory>

#include "ardenlume/optical_result.hpp"
#include "network/api_service_protocols.hpp"

namespace ardenlume {

struct PassportScannerAPIManager {
  std::shared_ptr<const DocumentReaderAPIService> apiService;
  // The result the flow held when it sent this page; nothing on the first page.
  std::shared_ptr<OpticalResult> mrzScanResult;

  // A failed request passes through; a refused reply is `errorReadingDocument`.
  // The submitted page becomes the document image. Unless the server says
  // "Done Parsing MRZ", the dates and number come from `mrzScanResult`, and
  // without one the page is `errorReadingDocument`.
  [[nodiscard]] ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>> makeOpticalResult(
      const ArdenlumeNetworkResult<MRZDetailResponse>& reply, const platform::ImagePtr& submitted) const;

  // Sends the page to "/ClassifyCropDetectAndScanPassportNew" and converts the reply as above.
  void scanPassport(const platform::ImagePtr& page, const std::string& key,
                    NetworkCompletion<std::shared_ptr<OpticalResult>> completion) const;
};

}  // namespace ardenlume
