/*
 * Answers each detection from a list the test sets, filtered by the formats requested, and records
 * the request. One mutex guards the list and the records, so a test may change or read them while
 * detection runs on another thread.
 */
#include "support/scripted_barcode_detector.hpp"

#include <algorithm>

namespace ardenlume::testing {

void ScriptedBarcodeDetector::setCodes(std::vector<platform::DetectedBarcode> codes) {
  std::lock_guard lock(mutex_);
  codes_ = std::move(codes);
}

int ScriptedBarcodeDetector::detectCount() const {
  std::lock_guard lock(mutex_);
  return detectCount_;
}

std::vector<platform::BarcodeFormat> ScriptedBarcodeDetector::lastFormats() const {
  std::lock_guard lock(mutex_);
  return lastFormats_;
}

std::vector<platform::DetectedBarcode> ScriptedBarcodeDetector::detect(
    const platform::Image& frame, const std::vector<platform::BarcodeFormat>& formats) {
  std::lock_guard lock(mutex_);
  ++detectCount_;
  lastFormats_ = formats;
  std::vector<platform::DetectedBarcode> shown;
  // An empty frame still counts as a request and updates lastFormats_, but shows no codes.
  if (frame.empty()) return shown;
  for (const auto& code : codes_) {
    // Codes keep the order they were set in; an empty `formats` matches none.
    if (std::find(formats.begin(), formats.end(), code.format) != formats.end()) shown.push_back(code);
  }
  return shown;
}

platform::DetectedBarcode scriptedCode(platform::BarcodeFormat format, std::string text) {
  platform::DetectedBarcode code;
  code.format = format;
  code.text = std::move(text);
  code.corners = {Point{100, 100}, Point{300, 100}, Point{300, 200}, Point{100, 200}};
  return code;
}

}  // namespace ardenlume::testing
