#pragma once
// Barcode detection on ZXing-cpp: EAN-8, EAN-13, PDF417 and QR codes in BGR,
// BGRA or grey frames, with rotated, tilted and blurred codes tried hard.

#include "ardenlume/platform/barcode_detector.hpp"

namespace ardenlume::platform {

class ZxingBarcodeDetector final : public BarcodeDetector {
 public:
  [[nodiscard]] std::vector<DetectedBarcode> detect(const Image& frame,
                                                    const std::vector<BarcodeFormat>& formats) override;
};

}  // namespace ardenlume::platform
