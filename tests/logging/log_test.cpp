/*
 * Checks the logger from three sides: the text of a printed line, which levels get through, and
 * where lines go. LogCapture stands in as the sink and sets the threshold, so each test that logs
 * creates one before its first message. The threshold is global and can also be set through the
 * shared settings object, which is why tests that alter either one put it back.
 */
#include "logging/log.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "ardenlume/ardenlume_configuration.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

TEST(LogTest, LineIsTimeStampDashMessage) {
  testing::LogCapture capture(LogLevel::info);
  // The message's own spaces must survive: the three spaces after the dash in the pattern are one
  // separator and the two that begin the message.
  Log::info("  \"quoted\" text ");
  ASSERT_EQ(capture.lines().size(), 1u);
  // y-MM-dd H:m:ss.SSSS: unpadded year, hour and minute; padded month, day, seconds.
  static const std::regex line(R"(^\d+-\d\d-\d\d \d{1,2}:\d{1,2}:\d\d\.\d{4} -   "quoted" text $)");
  EXPECT_TRUE(std::regex_match(capture.lines()[0], line)) << capture.lines()[0];
}

// Messages can be given as a callable, which runs only if the level passes. With the threshold at
// info, the debug callable is skipped and the info one runs, so built ends at 1. A message logged
// at release level is dropped too.
TEST(LogTest, ThresholdFiltersAndSuppressedMessagesAreNeverBuilt) {
  testing::LogCapture capture(LogLevel::info);
  int built = 0;
  Log::log(LogLevel::debug, [&] { ++built; return std::string("debug"); });
  Log::log(LogLevel::info, [&] { ++built; return std::string("info"); });
  Log::log(LogLevel::error, "error");
  Log::log(LogLevel::release, "release");
  EXPECT_EQ(built, 1);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"info", "error"}));
}

TEST(LogTest, SettingsLevelDrivesTheThreshold) {
  testing::LogCapture capture(LogLevel::info);
  auto& settings = ArdenlumeConfiguration();
  settings.setLoggerLevel(LogLevel::verbose);
  EXPECT_EQ(settings.logLevel(), LogLevel::verbose);
  for (LogLevel level : kAllLogLevels) Log::log(level, "x");
  EXPECT_EQ(capture.messages().size(), 5u) << "every level but release";
  capture.clear();
  // As a threshold, release silences all levels, including messages logged at release itself.
  settings.setLogLevel(LogLevel::release);
  for (LogLevel level : kAllLogLevels) Log::log(level, "x");
  EXPECT_TRUE(capture.messages().empty());
  // Writing the value it already holds still resets the logger (a chip read may have changed it).
  Log::setThreshold(LogLevel::verbose);
  settings.setLogLevel(LogLevel::release);
  EXPECT_EQ(Log::threshold(), LogLevel::release);
  // The settings outlive this test, so the changed level would otherwise carry over.
  settings.resetToDefaults();
}

// Raw values 0 to 5 map to a level; a number on either side of that range gives an empty result.
TEST(LogTest, RawValueConstruction) {
  EXPECT_EQ(logLevelFromRaw(0), LogLevel::verbose);
  EXPECT_EQ(logLevelFromRaw(5), LogLevel::release);
  EXPECT_FALSE(logLevelFromRaw(6));
  EXPECT_FALSE(logLevelFromRaw(-1));
}

TEST(LogTest, HostSinkReceivesEachPrintedLineWithItsLevel) {
  struct HostSink final : LogSink {
    void write(LogLevel level, const std::string& line) override { received.emplace_back(level, line); }
    std::vector<std::pair<LogLevel, std::string>> received;
  };
  testing::LogCapture restoreAfterwards(LogLevel::debug);
  auto host = std::make_shared<HostSink>();
  // setLogSink returns the sink it replaces, here the capture's, and the test needs it to put the
  // capture back before the last message.
  const auto previous = setLogSink(host);
  Log::log(LogLevel::verbose, "below the threshold");
  Log::log(LogLevel::debug, "scores 0.4");
  Log::log(LogLevel::error, "camera failed");
  setLogSink(previous);
  Log::log(LogLevel::error, "after");
  ASSERT_EQ(host->received.size(), 2u);
  static const std::regex stamp(R"(^\d+-\d\d-\d\d \d{1,2}:\d{1,2}:\d\d\.\d{4} - )");
  const std::vector<std::pair<LogLevel, std::string>> expected = {{LogLevel::debug, "scores 0.4"},
                                                                   {LogLevel::error, "camera failed"}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(host->received[i].first, expected[i].first);
    EXPECT_EQ(std::regex_replace(host->received[i].second, stamp, ""), expected[i].second);
  }
  // The capture saw only the line logged after its return, so the host sink had replaced it rather
  // than been added beside it.
  EXPECT_EQ(restoreAfterwards.messages(), (std::vector<std::string>{"after"}));
}

}  // namespace
}  // namespace ardenlume
