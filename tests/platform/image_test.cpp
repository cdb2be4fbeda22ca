#include "ardenlume/platform/image.hpp"

#include <gtest/gtest.h>

namespace ardenlume::platform {
namespace {

TEST(Base64Test, RoundTripAndStrictDecoding) {
  const std::vector<std::uint8_t> bytes = {'f', 'o', 'o', 'b', 'a', 'r', 0xFF};
  EXPECT_EQ(base64Encode({'f', 'o'}), "Zm8=");
  EXPECT_EQ(base64Encode({}), "");
  EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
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

}  // namespace
}  // namespace ardenlume::platform
