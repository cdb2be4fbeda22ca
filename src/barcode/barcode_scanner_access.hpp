#pragma once
// The kit's own way to create the barcode reader's entry object and
// configuration, which have no public initialiser.

#include <memory>

#include "ardenlume/barcode_scanner.hpp"

namespace ardenlume {

struct BarcodeScannerAccess {
  [[nodiscard]] static std::shared_ptr<BarcodeScanner> makeScanner() {
    return std::shared_ptr<BarcodeScanner>(new BarcodeScanner());
  }
};

}  // namespace ardenlume
