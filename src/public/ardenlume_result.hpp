#pragma once
// What a flow controller hands to its entry object: the outcome's code and
// message and the results gathered on the way.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/barcode_data.hpp"
#include "ardenlume/biometric_result.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "ardenlume/optical_result.hpp"

namespace ardenlume {

class ArdenlumeResult {
 public:
  // Logs "ArdenlumeNetworkResult initialized"; the error itself is not stored.
  explicit ArdenlumeResult(const ArdenlumeError& error);

  std::int64_t code = -1;
  std::optional<std::string> message;
  std::shared_ptr<OpticalResult> opticalResult;
  std::shared_ptr<ElectronicResult> electronicResult;
  std::shared_ptr<ForgeryResults> forgeryResult;
  std::shared_ptr<BiometricResult> biometricResult;
  std::shared_ptr<BarcodeData> barcodeData;
  std::optional<ArdenlumeError> error;
};

}  // namespace ardenlume
