#pragma once
// What the ID-card flow has captured so far: each side as picked and as
// cropped, and the optical result assembled from the server's replies.

#include <memory>
#include <optional>

#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

struct DocumentScan {
  platform::ImagePtr scannedImage;
  platform::ImagePtr croppedImage;
  std::optional<Quadrilateral> ditectedQuad;
};

struct IDCardScan {
  std::optional<DocumentScan> documentFront;
  std::optional<DocumentScan> documentBack;
  std::shared_ptr<OpticalResult> scanResult;

  // The side the configuration is on: the back unless it says front.
  [[nodiscard]] std::optional<DocumentScan>& side(const std::optional<IDScanSides>& scanSide) {
    return scanSide == IDScanSides::front ? documentFront : documentBack;
  }
  [[nodiscard]] const std::optional<DocumentScan>& side(const std::optional<IDScanSides>& scanSide) const {
    return scanSide == IDScanSides::front ? documentFront : documentBack;
  }
};

}  // namespace ardenlume
