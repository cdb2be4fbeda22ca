// Finds EAN, PDF417 and QR codes in a frame with ZXing-cpp. detect() translates the wanted formats
// and the channel count into the library's types, then reads matrix and linear codes in two passes
// with different settings, collecting both in one vector with the matrix results first. The text
// of a code is built from its raw bytes by latin1Text(), not from the library's guess at a
// character set. The macro is defined ahead of the ZXing include because a later definition would
// not affect that header.
#define ZX_USE_UTF8 1
#include "platform/zxing_barcode_detector.hpp"

#include <ZXing/ReadBarcode.h>

#include <exception>

namespace ardenlume::platform {
namespace {

ZXing::BarcodeFormat zxingFormat(BarcodeFormat format) {
  switch (format) {
    case BarcodeFormat::ean8: return ZXing::BarcodeFormat::EAN8;
    case BarcodeFormat::ean13: return ZXing::BarcodeFormat::EAN13;
    case BarcodeFormat::pdf417: return ZXing::BarcodeFormat::PDF417;
    case BarcodeFormat::qr: return ZXing::BarcodeFormat::QRCode;
  }
  // Reached only by a value outside the enum; None adds nothing to the set of formats.
  return ZXing::BarcodeFormat::None;
}

std::optional<BarcodeFormat> kitFormat(ZXing::BarcodeFormat format) {
  switch (format) {
    case ZXing::BarcodeFormat::EAN8: return BarcodeFormat::ean8;
    case ZXing::BarcodeFormat::EAN13: return BarcodeFormat::ean13;
    case ZXing::BarcodeFormat::PDF417: return BarcodeFormat::pdf417;
    case ZXing::BarcodeFormat::QRCode: return BarcodeFormat::qr;
    default: return std::nullopt;
  }
}

// Any other channel count gives nullopt, on which detect() returns no codes. The fourth channel is
// ignored by the reader.
std::optional<ZXing::ImageFormat> pixelLayout(int channels) {
  switch (channels) {
    case 1: return ZXing::ImageFormat::Lum;
    case 3: return ZXing::ImageFormat::BGR;
    case 4: return ZXing::ImageFormat::BGRX;
    default: return std::nullopt;
  }
}

// PDF417 counts as a matrix code here, so only the two EAN formats go through the single-symbol
// pass.
bool isLinear(BarcodeFormat format) { return format == BarcodeFormat::ean8 || format == BarcodeFormat::ean13; }

void appendCodes(const ZXing::Results& results, std::vector<DetectedBarcode>& found) {
  for (const auto& result : results) {
    const auto format = kitFormat(result.format());
    if (!result.isValid() || !format) continue;
    DetectedBarcode code;
    code.format = *format;
    const auto& bytes = result.bytes();
    // Each byte becomes the code point of the same number, so a caller can get the exact payload
    // bytes back from the text.
    code.text = latin1Text({bytes.begin(), bytes.end()});
    const auto& position = result.position();
    for (std::size_t i = 0; i < 4; ++i) code.corners[i] = {double(position[i].x), double(position[i].y)};
    found.push_back(std::move(code));
  }
}

}  // namespace

std::vector<DetectedBarcode> ZxingBarcodeDetector::detect(const Image& frame,
                                                          const std::vector<BarcodeFormat>& formats) {
  const auto layout = pixelLayout(frame.channels());
  if (frame.empty() || formats.empty() || !layout) return {};
  ZXing::BarcodeFormats matrix, linear;
  for (auto format : formats) {
    (isLinear(format) ? linear : matrix) |= zxingFormat(format);
  }
  std::vector<DetectedBarcode> found;
  try {
    // The reader follows the image's stride, so a cropped view is read in place.
    const ZXing::ImageView view(frame.data(), frame.width(), frame.height(), *layout,
                                static_cast<int>(frame.stride()));
    // ZXing takes an empty format set to mean every format, so a pass without formats has to be
    // skipped, not run.
    if (!matrix.empty()) {
      ZXing::DecodeHints hints;
      hints.setFormats(matrix).setTryHarder(true).setTryRotate(true).setTryDownscale(true);
      appendCodes(ZXing::ReadBarcodes(view, hints), found);
    }
    if (!linear.empty()) {
      // The library aborts the process when it merges one linear code found
      // on several scales: read linear codes on the full-size frame only, and
      // stop at the first.
      ZXing::DecodeHints hints;
      hints.setFormats(linear).setTryHarder(true).setTryRotate(true).setTryDownscale(false).setMaxNumberOfSymbols(1);
      appendCodes(ZXing::ReadBarcodes(view, hints), found);
    }
  } catch (const std::exception&) {
    // An exception in the linear pass also discards the codes the matrix pass had already found.
    return {};
  }
  return found;
}

std::string latin1Text(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  // Twice the input is the upper bound, as a byte from 0x80 up takes two bytes in UTF-8.
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      // For example 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9, the UTF-8 form of U+00E9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

}  // namespace ardenlume::platform
