/*
 * Runs the resource generator in memory and compares each result with the file of the same name in
 * the resource directory: PNG by pixels, GIF by frames and durations, anything else byte for byte.
 */
#include <gtest/gtest.h>

#include "ardenlume/platform/animated_image.hpp"
#include "devkit/kit_resources.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

// The committed resources are what the generator draws (compared decoded,
// so other encoder versions do not matter).
TEST(KitResourcesTest, CommittedResourcesAreTheGeneratorsOutput) {
  const auto dir = testing::resourceDirectory();
  for (const auto& [name, bytes] : devkit::kitResources()) {
    SCOPED_TRACE(name);
    platform::LocalFileSystem files(dir, dir);
    const auto committed = files.readFile(dir / name);
    // A missing file ends the whole test here, and the trace names the one at fault.
    ASSERT_TRUE(committed.has_value()) << "run ardenlume-resgen";
    const auto ext = name.substr(name.rfind('.') + 1);
    if (ext == "png") {
      auto a = platform::Image::decode(bytes), b = platform::Image::decode(*committed);
      ASSERT_TRUE(a && b);
      EXPECT_EQ(a->pixels(), b->pixels());
    } else if (ext == "gif") {
      auto a = platform::AnimatedImage::fromGif(bytes), b = platform::AnimatedImage::fromGif(*committed);
      ASSERT_TRUE(a && b);
      // Must stop on a mismatch, because the loop below indexes b by a's frame count.
      ASSERT_EQ(a->frames.size(), b->frames.size());
      for (std::size_t i = 0; i < a->frames.size(); ++i) EXPECT_EQ(a->frames[i]->pixels(), b->frames[i]->pixels());
      EXPECT_EQ(a->frameDurations, b->frameDurations);
    } else {
      EXPECT_EQ(bytes, *committed);
    }
  }
}

}  // namespace
}  // namespace ardenlume
