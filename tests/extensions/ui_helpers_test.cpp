/*
 * Covers the small helpers behind the screens: colours from hex text, time units, delayed closures
 * and animated hints. Timing is driven by the test environment's loop, where `advance` moves the
 * clock and `runUntilIdle` works off what is queued, so nothing here waits in real time. The hint
 * tests load pictures from the kit's bundle and then show them in an image view through the same
 * loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ardenlume/color_extensions.hpp"
#include "ardenlume/platform/ui.hpp"
#include "ardenlume/time_units.hpp"
#include "extensions/delay.hpp"
#include "extensions/gif.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/log_capture.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

TEST(ColorExtensionsTest, TintDigitsWithBlanksHashAndLowerCaseGiveTheTint) {
  const auto tint = appTintColor();
  // Surrounding blanks, the hash and letter case are ignored. Each pair of digits is divided by
  // 255, so 78 becomes 120 / 255, about 0.47.
  EXPECT_EQ(platform::Color::fromHex("  #78174c\n", 1.0), tint);
  EXPECT_EQ(rgba(tint), (Rgba{0x78 / 255.0, 0x17 / 255.0, 0x4C / 255.0, 1.0}));
  // Text without hex digits gives black but keeps the requested opacity.
  EXPECT_EQ(platform::Color::fromHex("zz", 0.5), (platform::Color{0, 0, 0, 0.5}));
}

// Instance calls convert seconds to the unit, static calls convert the unit to seconds: 7200 reads
// as 2 hours, 250 milliseconds become 0.25.
TEST(TimeUnitsTest, GettersReadSecondsAndStaticsGiveSeconds) {
  EXPECT_EQ(TimeInterval{7200}.hours(), 2);
  EXPECT_EQ(TimeInterval::minutes(3), 180);
  EXPECT_EQ(TimeInterval{0.5}.milliseconds(), 500);
  EXPECT_EQ(TimeInterval{172800}.days(), 2);
  EXPECT_EQ(TimeInterval::milliseconds(250), 0.25);
  EXPECT_EQ(TimeInterval::days(1), 86400);
}

TEST(DelayTest, MainLoopClosureRunsAtTheDelayNotBefore) {
  testing::TestEnvironment t;
  int runs = 0;
  auto handle = delay(*t.loop, 2.0, std::nullopt, [&] {
    ++runs;
    EXPECT_TRUE(t.loop->isMainThread());
  });
  t.loop->advance(1.99);
  EXPECT_EQ(runs, 0);
  t.loop->advance(0.01);
  EXPECT_EQ(runs, 1);
  // Moving on well past the due time shows that the closure is not repeated.
  t.loop->advance(10);
  EXPECT_EQ(runs, 1);
}

TEST(DelayTest, QualityOfServiceClosureRunsOnABackgroundQueue) {
  testing::TestEnvironment t;
  std::string queue;
  // Naming a quality of service moves the closure off the main loop, so the queue's name is
  // recorded from inside it.
  auto handle = delay(*t.loop, 1.0, QualityOfService::userInitiated, [&] { queue = t.loop->currentQueue(); });
  t.loop->advance(1.0);
  t.loop->runUntilIdle();
  EXPECT_EQ(queue, "com.ardenlume.global.userInitiated");
}

TEST(GifLoaderTest, LoadsTheVariantOfTheAppearance) {
  testing::TestEnvironment t;
  const auto bundle = kitBundle(*t.env);
  auto light = GifLoader::animatedImage("front", bundle, platform::InterfaceStyle::light);
  auto unspecified = GifLoader::animatedImage("front", bundle, platform::InterfaceStyle::unspecified);
  auto dark = GifLoader::animatedImage("front", bundle, platform::InterfaceStyle::dark);
  ASSERT_TRUE(light && unspecified && dark);
  EXPECT_GT(light->frames.size(), 1u);
  // Playback needs one duration for each frame.
  EXPECT_EQ(light->frames.size(), light->frameDurations.size());
  EXPECT_EQ(light->frames[0]->pixels(), unspecified->frames[0]->pixels()) << "unspecified reads the light one";
  EXPECT_NE(light->frames[0]->pixels(), dark->frames[0]->pixels());
}

TEST(GifLoaderTest, MissingHintLogsAtDebugAndGivesNothing) {
  testing::TestEnvironment t;
  // Captures from debug level up, since the message is logged at that level.
  testing::LogCapture logs(LogLevel::debug);
  EXPECT_EQ(GifLoader::animatedImage("missing", kitBundle(*t.env), platform::InterfaceStyle::dark), nullptr);
  EXPECT_EQ(logs.messages(), std::vector<std::string>{"GifLoader: This image named \"missing\" does not exist"});
}

TEST(SetGifTest, PlaysOnTheNextLoopTurnClearsOnNothingAndSparesAReleasedView) {
  testing::TestEnvironment t;
  auto view = std::make_shared<platform::ImageView>();
  setGif(view, Gif::done(), t.env);
  // `setGif` only schedules the change, so the view is still empty until the loop has run.
  EXPECT_EQ(view->animatedImage, nullptr);
  t.loop->runUntilIdle();
  ASSERT_NE(view->animatedImage, nullptr);
  setGif(view, Gif{"missing"}, t.env);
  t.loop->runUntilIdle();
  EXPECT_EQ(view->animatedImage, nullptr) << "a missing hint clears the view";
  // Fills the view again, so that the clearing that follows has something to remove.
  setGif(view, Gif::done(), t.env);
  t.loop->runUntilIdle();
  setGif(view, std::nullopt, t.env);
  t.loop->runUntilIdle();
  EXPECT_EQ(view->animatedImage, nullptr);
  setGif(view, Gif::done(), t.env);
  // The view is released while its update is still queued. The update must not keep using it, and
  // the test passes by getting through the next turn.
  view.reset();
  t.loop->runUntilIdle();
}

TEST(AnimatedImageTest, RejectsBytesThatAreNotAGif) {
  EXPECT_FALSE(platform::AnimatedImage::fromGif({}).has_value());
  // The signature is right but the data stops inside the header, so checking the first six bytes
  // would not be enough.
  EXPECT_FALSE(platform::AnimatedImage::fromGif({'G', 'I', 'F', '8', '9', 'a', 0, 0}).has_value());
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  EXPECT_FALSE(platform::AnimatedImage::fromGif(png).has_value());
}

}  // namespace
}  // namespace ardenlume
