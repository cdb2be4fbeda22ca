/*
 * Checks three text helpers: one reads dates by pattern, one cuts text into pieces and one breaks
 * a machine-readable zone into lines. Dates are compared by formatting them back, so parsing and
 * formatting must use the same time zone.
 */
#include "network/value_helpers.hpp"

#include <gtest/gtest.h>

#include "platform/date_format.hpp"

namespace ardenlume {
namespace {

TEST(DateFromStringTest, AbsentEmptyOrMismatchedTextGivesNoDate) {
  EXPECT_FALSE(dateFromString(std::nullopt, "yyyy-MM-dd"));
  EXPECT_FALSE(dateFromString(std::string(), "yyyy-MM-dd"));
  EXPECT_FALSE(dateFromString(std::string("2024/02/29"), "yyyy-MM-dd"));
  // 2023 is no leap year, and the day is rejected instead of rolling over to 1 March.
  EXPECT_FALSE(dateFromString(std::string("2023-02-29"), "yyyy-MM-dd")) << "not a calendar day";
}

TEST(DateFromStringTest, ParsesToLocalMidnight) {
  struct Case {
    std::string text, pattern, expected;
  };
  for (const auto& c : std::vector<Case>{{"2024-02-29", "yyyy-MM-dd", "2024-02-29 00:00:00"},
                                          {"06/08/1969", "dd/MM/yyyy", "1969-08-06 00:00:00"},
                                          {"940623", "yyMMdd", "1994-06-23 00:00:00"}}) {
    auto date = dateFromString(c.text, c.pattern);
    ASSERT_TRUE(date) << c.text;
    EXPECT_EQ(platform::formatDate(*date, "yyyy-MM-dd HH:mm:ss"), c.expected) << c.text;
  }
}

TEST(ChunkedTest, CutsByUserPerceivedCharacters) {
  // Ten characters cut by four give 4, 4 and 2; the last piece is not padded.
  EXPECT_EQ(chunked("ABCDEFGHIJ", 4), (std::vector<std::string>{"ABCD", "EFGH", "IJ"}));
  EXPECT_TRUE(chunked("", 4).empty());
  EXPECT_EQ(chunked("AB", 4), (std::vector<std::string>{"AB"}));
  // "e" + combining acute counts as one character.
  EXPECT_EQ(chunked("e\xCC\x81" "ab", 2), (std::vector<std::string>{"e\xCC\x81" "a", "b"}));
}

TEST(MrzLineLayoutTest, LaysOutTheThreeShapesAndLeavesOthersFlat) {
  // 88 is two lines of 44, 90 is three of 30 and 72 is two of 36, while 89 fits none.
  const std::string td3(88, 'A'), td1(90, 'B'), td2(72, 'C'), odd(89, 'D');
  EXPECT_EQ(mrzLineLayout(td3), std::string(44, 'A') + "\n" + std::string(44, 'A'));
  EXPECT_EQ(mrzLineLayout(td1), std::string(30, 'B') + "\n" + std::string(30, 'B') + "\n" + std::string(30, 'B'));
  // The input already has a line feed and is 73 characters long, so line feeds must be dropped
  // before the length is compared.
  EXPECT_EQ(mrzLineLayout(td2.substr(0, 36) + "\n" + td2.substr(36)), std::string(36, 'C') + "\n" + std::string(36, 'C'));
  EXPECT_EQ(mrzLineLayout(odd), odd);
  EXPECT_EQ(mrzLineLayout("AB\nCD"), "ABCD");
}

}  // namespace
}  // namespace ardenlume
