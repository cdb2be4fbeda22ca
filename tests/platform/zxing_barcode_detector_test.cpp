/*
 * Renders barcodes in memory, passes them through ZxingBarcodeDetector and compares the format and
 * text that come back. Expected text is built with latin1Text, so payload bytes are compared one
 * by one, whatever character set they were written in. The tests go from clean renderings to
 * camera-like frames, then to empty results and other pixel layouts. Within each test one detector
 * serves many calls, so a result that leaked from one call to the next would show.
 */
#include "platform/zxing_barcode_detector.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "devkit/synthetic_barcode.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

// Arabic letters: bytes beyond ASCII that a guessed character set would mangle.
const std::string kArabicPayload = "أحمد#حداد#عمر#ليلى#1990-01-02";

TEST(ZxingBarcodeDetectorTest, ReadsEachFormatAsRawBytes) {
  struct Case {
    const char* name;
    BarcodeFormat format;
    std::string content;
    std::string expected;
  };
  // The Latin-1 row has bytes D8 A3 7C FF. D8 A3 alone would be valid UTF-8 for one Arabic letter,
  // yet two characters are expected, U+00D8 and U+00A3. The EAN texts include their check digit,
  // here 1 and 4.
  const std::vector<Case> cases = {
      {"QR with UTF-8 bytes", BarcodeFormat::qr, kArabicPayload, latin1Text(devkit::bytesOf(kArabicPayload))},
      {"PDF417 with UTF-8 bytes", BarcodeFormat::pdf417, kArabicPayload, latin1Text(devkit::bytesOf(kArabicPayload))},
      {"QR with Latin-1 bytes", BarcodeFormat::qr, "\xD8\xA3|\xFF", "\u00D8\u00A3|\u00FF"},
      {"EAN-13", BarcodeFormat::ean13, "4006381333931", "4006381333931"},
      {"EAN-8", BarcodeFormat::ean8, "96385074", "96385074"},
  };
  ZxingBarcodeDetector detector;
  // All four formats are offered on each call, so the detector has to tell them apart by itself.
  const std::vector<BarcodeFormat> all = {BarcodeFormat::ean8, BarcodeFormat::ean13, BarcodeFormat::pdf417,
                                          BarcodeFormat::qr};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto image = devkit::renderBarcode(c.format, devkit::bytesOf(c.content), 3);
    ASSERT_TRUE(image);
    const auto found = detector.detect(*image, all);
    // Stops the test here, because indexing found[0] in an empty result would be undefined.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].format, c.format);
    EXPECT_EQ(found[0].text, c.expected);
    // Corner 2 must lie to the right of corner 0, which fixes the corner order for an upright
    // code.
    EXPECT_GT(found[0].corners[2].x, found[0].corners[0].x);
  }
}

// Frames as a camera sees a card: tilted, turned, blurred, on a textured
// background. A linear code seen at several scales once aborted the process.
TEST(ZxingBarcodeDetectorTest, ReadsCodesOnPhotographedCards) {
  struct Case {
    const char* name;
    BarcodeFormat format;
    std::string content;
    int moduleSize;
  };
  const std::vector<Case> cases = {
      {"EAN-13", BarcodeFormat::ean13, "4006381333931", 6},
      {"EAN-8", BarcodeFormat::ean8, "96385074", 8},
      {"PDF417", BarcodeFormat::pdf417, kArabicPayload, 4},
      {"QR", BarcodeFormat::qr, kArabicPayload, 4},
  };
  ZxingBarcodeDetector detector;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = devkit::photographedBarcode(c.format, devkit::bytesOf(c.content), c.moduleSize);
    ASSERT_TRUE(frame);
    const auto found = detector.detect(*frame, {BarcodeFormat::ean8, BarcodeFormat::ean13, BarcodeFormat::pdf417,
                                                BarcodeFormat::qr});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].format, c.format);
    EXPECT_EQ(found[0].text, latin1Text(devkit::bytesOf(c.content)));
  }
}

TEST(ZxingBarcodeDetectorTest, FindsOnlyWantedFormatsInAnyPixelLayout) {
  ZxingBarcodeDetector detector;
  const auto qr = devkit::renderBarcode(BarcodeFormat::qr, devkit::bytesOf("HELLO"), 4);
  ASSERT_TRUE(qr);
  EXPECT_TRUE(detector.detect(*qr, {BarcodeFormat::ean13, BarcodeFormat::pdf417}).empty());
  // An empty list of formats means nothing is wanted, not that everything is.
  EXPECT_TRUE(detector.detect(*qr, {}).empty());
  EXPECT_TRUE(detector.detect(Image{}, {BarcodeFormat::qr}).empty());
  EXPECT_TRUE(detector.detect(*imageFromMat(cv::Mat(200, 300, CV_8UC3, cv::Scalar(255, 255, 255))),
                              {BarcodeFormat::qr})
                  .empty());
  // The same code must be readable with one channel and with four, besides the three-channel
  // rendering it is converted from.
  for (int code : {cv::COLOR_BGR2GRAY, cv::COLOR_BGR2BGRA}) {
    cv::Mat converted;
    cv::cvtColor(matView(*qr), converted, code);
    const auto found = detector.detect(*imageFromMat(converted), {BarcodeFormat::qr});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text, "HELLO");
  }
}

TEST(Latin1TextTest, EachByteBecomesOneCharacter) {
  EXPECT_EQ(latin1Text({}), "");
  // Bytes from 0x80 up become two UTF-8 bytes each, so five input bytes give eight bytes of text.
  EXPECT_EQ(latin1Text({'A', 0x7F, 0x80, 0xD8, 0xFF}), "A\x7F\u0080\u00D8\u00FF");
}

}  // namespace
}  // namespace ardenlume::platform
