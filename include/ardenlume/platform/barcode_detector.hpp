#pragma once
// Barcode detection in camera frames: a frame in, the codes found in it out,
// each with its kind, its text and where it lies.
//
// The text holds the code's raw data bytes, one Latin-1 character per byte
// (encoded as UTF-8 here, as every text of the kit). No character set is
// guessed: readers of a payload decode its bytes themselves.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

enum class BarcodeFormat { ean8, ean13, pdf417, qr };

struct ARDENLUME_EXPORT DetectedBarcode {
  BarcodeFormat format = BarcodeFormat::qr;
  std::string text;
  // The code's corners in frame pixels, clockwise from its top left.
  std::array<Point, 4> corners{};
};

class ARDENLUME_EXPORT BarcodeDetector {
 public:
  virtual ~BarcodeDetector() = default;
  // The codes of the wanted formats in `frame` (two-dimensional codes first);
  // none for an empty frame. One thread at a time; never throws.
  [[nodiscard]] virtual std::vector<DetectedBarcode> detect(const Image& frame,
                                                            const std::vector<BarcodeFormat>& formats) = 0;
};

// The text of raw code bytes: each byte becomes the Latin-1 character of the
// same value.
[[nodiscard]] ARDENLUME_EXPORT std::string latin1Text(const std::vector<std::uint8_t>& bytes);

}  // namespace ardenlume::platform
