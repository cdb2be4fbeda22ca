#pragma once
// Barcodes for tests and benchmarks, drawn by ZXing-cpp's own writer, and the
// back of an identity card carrying one, ready for placeInFrame.

#include <cstdint>
#include <string>
#include <vector>

#include "ardenlume/platform/barcode_detector.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::devkit {

// The code of `bytes` (each byte one data byte; digits for EAN) drawn black on
// white at `moduleSize` pixels per module with a quiet zone; BGR. Null when the
// writer refuses the content.
[[nodiscard]] platform::ImagePtr renderBarcode(platform::BarcodeFormat format, const std::vector<std::uint8_t>& bytes,
                                               int moduleSize = 4);

// A plain card (85.6 x 54 mm at `pixelsPerMillimetre`) with the code centred
// on it, filling at most `fill` of its width; BGR.
[[nodiscard]] platform::ImagePtr renderBarcodeCard(const platform::ImagePtr& code, double pixelsPerMillimetre = 10,
                                                   double fill = 0.85);

// A 1920 x 1080 camera frame of such a card held 15 degrees tilted, turned
// by 4 degrees and slightly out of focus; null when the writer refuses.
[[nodiscard]] platform::ImagePtr photographedBarcode(platform::BarcodeFormat format,
                                                     const std::vector<std::uint8_t>& bytes, int moduleSize = 4);

// The bytes of a text (as they stand, e.g. UTF-8).
[[nodiscard]] std::vector<std::uint8_t> bytesOf(const std::string& text);

}  // namespace ardenlume::devkit
