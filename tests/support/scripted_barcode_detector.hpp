#pragma once
// A scripted barcode detector: every frame shows the codes the test set, of
// the formats asked for. Records what it was asked.

#include <mutex>
#include <vector>

#include "ardenlume/platform/barcode_detector.hpp"

namespace ardenlume::testing {

class ScriptedBarcodeDetector final : public platform::BarcodeDetector {
 public:
  // What every later frame shows.
  void setCodes(std::vector<platform::DetectedBarcode> codes);
  [[nodiscard]] int detectCount() const;
  // The formats of the latest request.
  [[nodiscard]] std::vector<platform::BarcodeFormat> lastFormats() const;

  [[nodiscard]] std::vector<platform::DetectedBarcode> detect(const platform::Image& frame,
                                                              const std::vector<platform::BarcodeFormat>& formats) override;

 private:
  mutable std::mutex mutex_;  // detection runs on a camera queue
  std::vector<platform::DetectedBarcode> codes_;
  std::vector<platform::BarcodeFormat> lastFormats_;
  int detectCount_ = 0;
};

// A code of `format` carrying `text`.
[[nodiscard]] platform::DetectedBarcode scriptedCode(platform::BarcodeFormat format, std::string text);

}  // namespace ardenlume::testing
