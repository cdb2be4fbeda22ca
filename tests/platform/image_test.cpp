/*
 * Checks the picture type and what surrounds it: base64 text, JPEG encoding, crops, exchange with
 * OpenCV matrices, and what decoding takes or refuses. The crop tests use a picture whose pixels
 * spell out their own position, so a view is proved by its contents as well as by its buffer
 * address. The size limit is tested by patching the header of a small encoded picture to declare
 * more pixels than follow it.
 */
#include "ardenlume/platform/image.hpp"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/image_counters.hpp"
#include "platform/image_crop.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

TEST(Base64Test, RoundTripAndStrictDecoding) {
  const std::vector<std::uint8_t> bytes = {'f', 'o', 'o', 'b', 'a', 'r', 0xFF};
  EXPECT_EQ(base64Encode({'f', 'o'}), "Zm8=");
  EXPECT_EQ(base64Encode({}), "");
  EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
  // In turn: padding missing, a space inside, a newline at the end, padding in the middle, a
  // character outside the alphabet, and text after the padding.
  for (const char* bad : {"Zm8", "Zm 8=", "Zm8=\n", "Z=m8", "Zm8*", "Zg==Zg=="}) {
    EXPECT_FALSE(base64Decode(bad)) << bad;
  }
  EXPECT_EQ(base64Decode("Zg=="), (std::vector<std::uint8_t>{'f'}));
}

TEST(ImageTest, JpegRoundTripKeepsSizeAndRejectsGarbage) {
  std::vector<std::uint8_t> pixels(64 * 48 * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 251);
  Image image(64, 48, 3, pixels);
  auto jpeg = image.jpegData(1.0);
  ASSERT_TRUE(jpeg);
  auto back = Image::decode(*jpeg);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 64);
  EXPECT_EQ(back->height(), 48);
  EXPECT_FALSE(Image::decode({1, 2, 3}));
  EXPECT_FALSE(Image::fromJpeg({0xFF, 0xD8, 0xFF}));
  EXPECT_FALSE(Image().jpegData(1.0));
  EXPECT_TRUE(Image(2, 2, 3, {1, 2, 3}).empty()) << "pixels that do not fit the size make an empty image";
}

// Each pixel holds its column, its row and a constant, so any crop shows
// where it came from.
Image coordinateImage(int width, int height, ImageOrientation orientation = ImageOrientation::up,
                      double scale = 1.0) {
  // Each coordinate is held in one byte, so beyond 256 columns or rows positions would repeat.
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 77});
    }
  }
  return Image(width, height, 3, std::move(pixels), orientation, scale);
}

// Rows are packed without gaps, as pixels() gives them even for a view, and the 77 must match
// coordinateImage.
std::vector<std::uint8_t> expectedRegion(int x, int y, int width, int height) {
  std::vector<std::uint8_t> out;
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      out.insert(out.end(), {static_cast<std::uint8_t>(col), static_cast<std::uint8_t>(row), 77});
    }
  }
  return out;
}

TEST(ImageCropTest, CropIsAViewOntoTheSameBufferKeepingOrientationAndScale) {
  struct Case {
    const char* name;
    Rect rect;
    int x, y, width, height;  // the expected whole-pixel region
  };
  // Edges are rounded outwards and clipped to the picture: 10.5 to 13.6 covers columns 10 to 13,
  // four wide, and 5.2 to 7.7 covers rows 5 to 7, three high. From -5 a width of 8 leaves 3.
  const std::vector<Case> cases = {
      {"inside", {10, 5, 20, 8}, 10, 5, 20, 8},
      {"fractional edges grow to whole pixels", {10.5, 5.2, 3.1, 2.5}, 10, 5, 4, 3},
      {"clipped at the right and bottom", {50, 30, 100, 100}, 50, 30, 14, 10},
      {"clipped at the left and top", {-5, -3, 8, 6}, 0, 0, 3, 3},
      {"whole image", {0, 0, 64, 40}, 0, 0, 64, 40},
  };
  const auto image = std::make_shared<const Image>(coordinateImage(64, 40, ImageOrientation::right, 2.0));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ImagePtr crop = cropped(image, c.rect);
    ASSERT_NE(crop, nullptr);
    EXPECT_TRUE(crop->sharesPixelsWith(*image));
    // A view starts inside the parent's buffer and keeps its stride, so rows must be stepped by
    // stride() and not by width times three.
    EXPECT_EQ(crop->data(), image->data() + c.y * image->stride() + c.x * 3) << "no pixel was copied";
    EXPECT_EQ(crop->stride(), image->stride());
    EXPECT_EQ(crop->width(), c.width);
    EXPECT_EQ(crop->height(), c.height);
    EXPECT_EQ(crop->orientation(), ImageOrientation::right);
    EXPECT_EQ(crop->scale(), 2.0);
    EXPECT_EQ(crop->pixels(), expectedRegion(c.x, c.y, c.width, c.height));
  }
  // Column 64 is one past the last, so the overlap is zero wide; no overlap gives null, not an
  // empty picture.
  EXPECT_EQ(cropped(image, {64, 0, 5, 5}), nullptr) << "touching the edge only";
  EXPECT_EQ(cropped(image, {-10, -10, 5, 5}), nullptr);
  EXPECT_EQ(cropped(nullptr, {0, 0, 5, 5}), nullptr);
}

TEST(ImageCropTest, CropOfACropAddsUpAndOutlivesTheOriginal) {
  ImagePtr inner;
  {
    // The picture and the outer crop both end with this block, so afterwards only the inner view
    // holds the pixels. Its origin is the sum of the offsets: 8 + 2 and 4 + 3.
    const auto image = std::make_shared<const Image>(coordinateImage(64, 40));
    const ImagePtr outer = cropped(image, {8, 4, 40, 30});
    inner = cropped(outer, {2, 3, 5, 4});
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->sharesPixelsWith(*image));
  }
  EXPECT_EQ(inner->pixels(), expectedRegion(10, 7, 5, 4)) << "the view keeps the buffer alive";
  EXPECT_FALSE(inner->isContiguous());
}

TEST(ImageCropTest, ViewsEncodeAndConvertLikeTheirPackedCopy) {
  const auto image = std::make_shared<const Image>(coordinateImage(64, 40));
  const ImagePtr crop = cropped(image, {9, 7, 33, 17});
  ASSERT_NE(crop, nullptr);
  // The same pixels without gaps: 33 x 3 = 99 bytes a row against the view's stride of 192. Equal
  // JPEG bytes show that encoding honours the stride.
  const Image packed(crop->width(), crop->height(), 3, crop->pixels());
  EXPECT_EQ(crop->jpegData(0.9), packed.jpegData(0.9));
  const cv::Mat view = matView(*crop);
  EXPECT_EQ(view.data, crop->data());
  EXPECT_EQ(view.at<cv::Vec3b>(2, 3), cv::Vec3b(12, 9, 77));
  const Image turned = crop->withOrientation(ImageOrientation::left);
  EXPECT_TRUE(turned.sharesPixelsWith(*image));
  EXPECT_EQ(turned.orientation(), ImageOrientation::left);
}

TEST(ImageFromMatTest, AdoptsAMatrixHandedOverAloneAndCopiesAShareOne) {
  ImageCounters& counters = imageCounters();

  cv::Mat alone(4, 6, CV_8UC3, cv::Scalar(1, 2, 3));
  const std::uint8_t* buffer = alone.data;
  const auto copiesBefore = counters.pixelCopies.load();
  const ImagePtr adopted = imageFromMat(std::move(alone));
  EXPECT_EQ(adopted->data(), buffer);
  EXPECT_EQ(counters.pixelCopies.load(), copiesBefore);

  cv::Mat kept(4, 6, CV_8UC3, cv::Scalar(1, 2, 3));
  // kept still refers to its buffer here; adopting it would let the setTo below change the image.
  const ImagePtr copied = imageFromMat(kept);
  EXPECT_NE(copied->data(), kept.data);
  EXPECT_EQ(counters.pixelCopies.load(), copiesBefore + 1);
  kept.setTo(cv::Scalar(9, 9, 9));
  EXPECT_EQ(copied->row(0)[0], 1) << "writing the caller's matrix leaves the image alone";

  const Image source = coordinateImage(8, 8);
  // The matrix is a temporary, yet it does not own its pixels, so being handed over is not enough
  // for adoption.
  const ImagePtr fromView = imageFromMat(matView(source));
  EXPECT_FALSE(fromView->sharesPixelsWith(source)) << "a matrix over someone else's pixels is copied";
  EXPECT_EQ(fromView->pixels(), source.pixels());
}

// Products over 255 wrap when stored as bytes: column 63 gives 567, stored as 55.
cv::Mat pattern(int width, int height) {
  cv::Mat mat(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) mat.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 9, y * 5, (x + y) * 3);
  }
  return mat;
}

std::vector<std::uint8_t> encoded(const std::string& extension, const cv::Mat& mat) {
  std::vector<std::uint8_t> out;
  EXPECT_TRUE(cv::imencode(extension, mat, out)) << extension;
  return out;
}

std::uint32_t crc32(const std::uint8_t* bytes, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= bytes[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is applied just when a one is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites in place, so at + width must stay within bytes; bits above the width are dropped.
// 65500 in two bytes is FF DC.
void putBigEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

// The frame header of a JPEG (or the IHDR chunk of a PNG, its checksum
// redone) made to declare width x height.
std::vector<std::uint8_t> declaring(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
  if (bytes[0] == 0x89) {
    putBigEndian(bytes, 16, width, 4);
    putBigEndian(bytes, 20, height, 4);
    // Must follow both size writes. The checksum covers the four bytes of the chunk type at 12 and
    // the 13 of its data, and is stored behind them at 29.
    putBigEndian(bytes, 29, crc32(bytes.data() + 12, 17), 4);
    return bytes;
  }
  // i + 8 is the last byte written, hence the bound. The two marker bytes, a two-byte length and
  // one byte of precision put the height at 5; the width follows it at 7.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      putBigEndian(bytes, i + 5, height, 2);
      putBigEndian(bytes, i + 7, width, 2);
      return bytes;
    }
  }
  ADD_FAILURE() << "no frame header";
  return bytes;
}

TEST(ImageDecodingTest, PngAndJpeg2000DecodeToTheirPixels) {
  const cv::Mat source = pattern(64, 48);
  for (const char* extension : {".png", ".jp2"}) {
    auto decoded = Image::decode(encoded(extension, source));
    ASSERT_TRUE(decoded) << extension;
    EXPECT_EQ(decoded->width(), 64);
    EXPECT_EQ(decoded->height(), 48);
    EXPECT_EQ(cv::norm(matView(*decoded), source, cv::NORM_INF), 0.0) << extension << " is lossless here";
  }
}

// Only the formats the kit meets are decoded: anything else is not an image
// to it, however well-formed, and no other decoder ever sees the bytes.
TEST(ImageDecodingTest, OtherFormatsAreNotDecoded) {
  const cv::Mat source = pattern(8, 8);
  std::vector<std::uint8_t> dicom(128, 0x00);
  for (char c : std::string("DICM")) dicom.push_back(static_cast<std::uint8_t>(c));
  for (int i = 0; dicom.size() < 226; ++i) dicom.push_back(static_cast<std::uint8_t>(i * 37));
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"bmp", encoded(".bmp", source)}, {"tiff", encoded(".tiff", source)}, {"ppm", encoded(".ppm", source)},
      {"dicom", dicom},                 {"empty", {}},                      {"jpeg start only", {0xFF, 0xD8, 0xFF}},
  };
  for (const auto& [name, bytes] : cases) EXPECT_FALSE(Image::decode(bytes)) << name;
}

TEST(ImageDecodingTest, DeclaredSizeBeyondTheLimitIsRefusedFromTheHeader) {
  const cv::Mat source = pattern(16, 16);
  const auto jpeg = *Image(16, 16, 3, std::vector<std::uint8_t>(source.data, source.data + 16 * 16 * 3)).jpegData(0.9);
  const auto png = encoded(".png", source);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  // 6400 x 6400 is 40,960,000 pixels, while 40000 x 1 is few pixels with one long side: a bound on
  // the area alone would not stop it.
  const Case cases[] = {
      {"jpeg 65500 x 65500", declaring(jpeg, 65500, 65500)},
      {"jpeg 6400 x 6400", declaring(jpeg, 6400, 6400)},
      {"png 65500 x 65500", declaring(png, 65500, 65500)},
      {"png 40000 x 1", declaring(png, 40000, 1)},
  };
  for (const auto& c : cases) {
    // An exception escaping from decode fails the case too: refusal has to come as an empty
    // result.
    EXPECT_NO_THROW(EXPECT_FALSE(Image::decode(c.bytes)) << c.name) << c.name;
  }
  // Within the limit the same header is read on (and the scan, too short, fails or warns).
  EXPECT_NO_THROW((void)Image::decode(declaring(jpeg, 64, 64)));
}

}  // namespace
}  // namespace ardenlume::platform
