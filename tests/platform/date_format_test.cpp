/*
 * Checks both directions between instants and text: formatting must show a UTC instant three hours
 * later, in the local zone, and parsing turns text back into an instant. Parsed results are
 * compared by formatting them again, so those checks also rest on formatDate. Two-digit years are
 * placed relative to a reference date that the test passes in, which keeps the outcome independent
 * of today.
 */
#include "platform/date_format.hpp"

#include <gtest/gtest.h>

namespace ardenlume::platform {
namespace {

// The test processes run with TZ=Asia/Qatar (UTC+3, no daylight saving).
Date utc(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  std::chrono::sys_days days{std::chrono::year{y} / mo / d};
  return Date{days} + std::chrono::hours{h} + std::chrono::minutes{mi} + std::chrono::seconds{s} +
         std::chrono::milliseconds{ms};
}

TEST(DateFormatTest, FormatsInLocalTimeWithAsciiDigits) {
  const Date t = utc(2026, 1, 5, 4, 7, 9, 123);
  EXPECT_EQ(formatDate(t, "yyyy-MM-dd HH:mm:ss"), "2026-01-05 07:07:09");
  EXPECT_EQ(formatDate(t, "y-MM-dd H:m:ss.SSSS"), "2026-01-05 7:7:09.1230");
  EXPECT_EQ(formatDate(t, "yyMMdd"), "260105");
  EXPECT_EQ(formatDate(t, "Z"), "+0300");
}

TEST(DateFormatTest, ParsesStrictlyAndPlacesTwoDigitYearsInOneWindow) {
  const Date reference = utc(2026, 6, 1, 0, 0, 0);
  auto parsed = parseDate("691231", "yyMMdd", reference);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(formatDate(*parsed, "yyyy-MM-dd HH:mm"), "1969-12-31 00:00");
  // 46 lies exactly 20 years after the reference year 2026 and stays ahead; 47 would be 21 years
  // ahead, so it falls back to 1947.
  EXPECT_EQ(formatDate(*parseDate("460101", "yyMMdd", reference), "yyyy"), "2046") << "within 20 years ahead";
  EXPECT_EQ(formatDate(*parseDate("470101", "yyMMdd", reference), "yyyy"), "1947");
  EXPECT_FALSE(parseDate("2024-13-01", "yyyy-MM-dd", reference));
  EXPECT_FALSE(parseDate("2024-01-01x", "yyyy-MM-dd", reference));
  EXPECT_FALSE(parseDate("24-01-01", "yyyy-MM-dd", reference));
}

TEST(DateFormatTest, LongFieldsArePaddedInFull) {
  const Date t = utc(2026, 1, 5, 4, 7, 9, 123);
  EXPECT_EQ(formatDate(t, "SSSSSSSSSSSSSSSSSSSSSSSS"), "123000000000000000000000");
  EXPECT_EQ(formatDate(t, std::string(40, 'y')), std::string(36, '0') + "2026");
  EXPECT_EQ(formatDate(t, "dddddd"), "000005");
}

// A date the clock cannot hold is unreadable, never a wrapped-around one.
TEST(DateFormatTest, FourDigitYearsOutsideTheClockRangeAreUnreadable) {
  // 2262-04-10 is read and 2262-04-13 refused, which brackets the upper limit of signed 64-bit
  // nanoseconds counted from 1970.
  const std::pair<const char*, const char*> cases[] = {
      {"9999-12-31", nullptr},      {"2262-04-13", nullptr},      {"0001-01-01", nullptr},
      {"1677-09-20", nullptr},      {"2262-04-10", "2262-04-10"}, {"1678-01-01", "1678-01-01"},
      {"2030-06-15", "2030-06-15"},
  };
  for (const auto& [text, readBack] : cases) {
    const auto parsed = parseDate(text, "yyyy-MM-dd");
    if (readBack == nullptr) {
      // The message dereferences parsed, but GoogleTest evaluates it only when the expectation
      // fails, which is when parsed holds a value.
      EXPECT_FALSE(parsed) << text << " read as " << formatDate(*parsed, "yyyy-MM-dd");
    } else {
      ASSERT_TRUE(parsed) << text;
      EXPECT_EQ(formatDate(*parsed, "yyyy-MM-dd"), readBack);
    }
  }
}

}  // namespace
}  // namespace ardenlume::platform
