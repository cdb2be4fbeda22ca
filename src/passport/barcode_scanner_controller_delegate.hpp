#pragma once
// How the barcode screen reports to the flow that owns it.

#include <memory>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/barcode_data.hpp"

namespace ardenlume {

class BarcodeScannerControllerDelegate {
 public:
  virtual ~BarcodeScannerControllerDelegate() = default;
  // The parsed data of one barcode.
  virtual void handleBarcodeData(std::shared_ptr<BarcodeData> data) = 0;
  virtual void didFailWithError(ArdenlumeError error) = 0;
};

}  // namespace ardenlume
