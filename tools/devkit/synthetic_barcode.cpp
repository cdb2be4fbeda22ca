// Turns bytes into a module matrix with one pixel per module, enlarges it and frames it in white;
// the other two renderers put that image on a card and photograph the card through placeInFrame. A
// null image stands for refused content and is tested at each step before the image is used.
#define ZX_USE_UTF8 1
#include "devkit/synthetic_barcode.hpp"

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <algorithm>
#include <exception>
#include <opencv2/imgproc.hpp>

#include "devkit/synthetic_document.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::devkit {
namespace {

ZXing::BarcodeFormat writerFormat(platform::BarcodeFormat format) {
  switch (format) {
    case platform::BarcodeFormat::ean8: return ZXing::BarcodeFormat::EAN8;
    case platform::BarcodeFormat::ean13: return ZXing::BarcodeFormat::EAN13;
    case platform::BarcodeFormat::pdf417: return ZXing::BarcodeFormat::PDF417;
    case platform::BarcodeFormat::qr: return ZXing::BarcodeFormat::QRCode;
  }
  return ZXing::BarcodeFormat::QRCode;
}

}  // namespace

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

platform::ImagePtr renderBarcode(platform::BarcodeFormat format, const std::vector<std::uint8_t>& bytes,
                                 int moduleSize) {
  // Each byte as the Latin-1 character of its value: the writer stores it
  // unchanged in byte mode, with no character-set marker.
  const std::wstring contents(bytes.begin(), bytes.end());
  try {
    ZXing::MultiFormatWriter writer(writerFormat(format));
    // No margin here, since the quiet zone is added after scaling.
    writer.setEncoding(ZXing::CharacterSet::ISO8859_1).setMargin(0);
    // Smallest size: one pixel per module; scaled up below.
    const ZXing::BitMatrix matrix = writer.encode(contents, 1, 1);
    const bool linear = format == platform::BarcodeFormat::ean8 || format == platform::BarcodeFormat::ean13;
    // A linear code may come back one row high, so it is stretched to a third of its width: the 95
    // modules of an EAN-13 give 31 rows.
    const int rows = linear ? std::max(matrix.height(), matrix.width() / 3) : matrix.height();
    cv::Mat modules(rows, matrix.width(), CV_8UC1, cv::Scalar(255));
    for (int y = 0; y < rows; ++y) {
      // The added rows repeat row 0; reading row `y` could run past the matrix.
      const int sourceRow = linear ? 0 : y;
      for (int x = 0; x < matrix.width(); ++x) {
        if (matrix.get(x, sourceRow)) modules.at<std::uint8_t>(y, x) = 0;
      }
    }
    cv::Mat scaled;
    // Nearest-neighbour keeps module edges hard, without grey pixels.
    cv::resize(modules, scaled, {}, moduleSize, moduleSize, cv::INTER_NEAREST);
    // Ten modules on each side, 40 pixels at the default module size of 4.
    const int quiet = 10 * moduleSize;
    cv::Mat framed;
    cv::copyMakeBorder(scaled, framed, quiet, quiet, quiet, quiet, cv::BORDER_CONSTANT, cv::Scalar(255));
    cv::Mat colour;
    cv::cvtColor(framed, colour, cv::COLOR_GRAY2BGR);
    return platform::imageFromMat(colour);
  } catch (const std::exception&) {
    return nullptr;
  }
}

platform::ImagePtr renderBarcodeCard(const platform::ImagePtr& code, double pixelsPerMillimetre, double fill) {
  if (!code || code->empty()) return nullptr;
  const int width = static_cast<int>(85.6 * pixelsPerMillimetre);
  const int height = static_cast<int>(54 * pixelsPerMillimetre);
  cv::Mat card(height, width, CV_8UC3, cv::Scalar(246, 244, 240));
  const cv::Mat source = platform::matView(*code);
  // The tighter of width and height decides, and 1.0 stops enlargement. With `fill` above 1 the
  // code could outgrow the card and `at` would leave it.
  const double scale = std::min({fill * width / source.cols, fill * height / source.rows, 1.0});
  cv::Mat placed;
  cv::resize(source, placed, {}, scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_NEAREST);
  const cv::Rect at((width - placed.cols) / 2, (height - placed.rows) / 2, placed.cols, placed.rows);
  placed.copyTo(card(at));
  return platform::imageFromMat(card);
}

platform::ImagePtr photographedBarcode(platform::BarcodeFormat format, const std::vector<std::uint8_t>& bytes,
                                       int moduleSize) {
  const auto code = renderBarcode(format, bytes, moduleSize);
  if (!code) return nullptr;
  FramePlacement placement;
  placement.documentWidth = 1100;
  placement.rotationDegrees = 4;
  placement.tiltDegrees = 15;
  placement.blurSigma = 1.0;
  // At 16 pixels per millimetre the card is 1369 pixels wide, so fitting it to 1100 shrinks it.
  return placeInFrame(renderBarcodeCard(code, 16), placement).image;
}

}  // namespace ardenlume::devkit
