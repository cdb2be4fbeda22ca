// GIF decoding of the animated hints: every frame with its time, and no more
// memory than a hint could ever need, whatever size the header declares.

#include "ardenlume/platform/animated_image.hpp"

#include <gtest/gtest.h>

namespace ardenlume::platform {
namespace {

// A GIF whose logical screen is `width` x `height` with `frames` frames of
// one black pixel at the top left, each shown for 0.2 s.
std::vector<std::uint8_t> gif(int width, int height, int frames) {
  std::vector<std::uint8_t> bytes = {'G', 'I', 'F', '8', '9', 'a'};
  for (int side : {width, height}) {
    bytes.push_back(static_cast<std::uint8_t>(side & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(side >> 8));
  }
  bytes.insert(bytes.end(), {0x80, 0, 0, 0, 0, 0, 255, 255, 255});  // two colours
  for (int i = 0; i < frames; ++i) {
    bytes.insert(bytes.end(), {0x21, 0xF9, 4, 0, 20, 0, 0, 0});           // 20 hundredths
    bytes.insert(bytes.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0});         // a 1 x 1 image
    bytes.insert(bytes.end(), {2, 2, 0x4C, 0x01, 0});                     // its one pixel
  }
  bytes.push_back(';');
  return bytes;
}

TEST(GifDecodingTest, DecodesEveryFrameWithItsTime) {
  const auto animation = AnimatedImage::fromGif(gif(4, 3, 3));
  ASSERT_TRUE(animation);
  ASSERT_EQ(animation->frames.size(), 3u);
  for (const auto& frame : animation->frames) {
    EXPECT_EQ(frame->width(), 4);
    EXPECT_EQ(frame->height(), 3);
    EXPECT_EQ(frame->channels(), 4);
  }
  EXPECT_EQ(animation->frameDurations, std::vector<double>(3, 0.2));
}

// A header of a few bytes can declare a huge screen and many frames; decoding
// them all used to take gigabytes for a 158-byte file.
TEST(GifDecodingTest, GifWhoseFramesWouldTakeMoreThan64MegabytesIsNotRead) {
  struct Case {
    int width, height, frames;
    bool read;
  };
  const Case cases[] = {
      {96, 96, 6, true},         // a hint's size
      {2048, 2048, 4, true},     // 64 MB together
      {2048, 2048, 5, false},    // 16 MB frames, 80 MB together
      {4097, 4096, 1, false},    // just over on its own
      {16000, 16000, 6, false},  // one frame alone is a gigabyte
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " x " + std::to_string(c.frames));
    const auto animation = AnimatedImage::fromGif(gif(c.width, c.height, c.frames));
    EXPECT_EQ(animation.has_value(), c.read);
    if (animation) {
      EXPECT_EQ(animation->frames.size(), static_cast<std::size_t>(c.frames));
    }
  }
}

}  // namespace
}  // namespace ardenlume::platform
