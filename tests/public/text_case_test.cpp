/*
 * Checks how text is split into the characters a reader perceives, which may span several code
 * points. One table serves both tests: the first compares full splits over repeated calls, the
 * second checks that the count and the limited split agree with them.
 */
#include "public/text_case.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ardenlume::text {
namespace {

struct GraphemeCase {
  const char* name;
  std::string text;
  std::vector<std::string> characters;
};

const GraphemeCase kGraphemeCases[] = {
    {"ascii", "P<UTO", {"P", "<", "U", "T", "O"}},
    {"combining_accent_joins_its_letter", "E\u0301A", {"E\u0301", "A"}},
    {"hangul_jamo_make_one_syllable", "\u1100\u1161\u11A8", {"\u1100\u1161\u11A8"}},
    {"emoji_joined_by_zero_width_joiner", "\U0001F469\u200D\U0001F4BB!", {"\U0001F469\u200D\U0001F4BB", "!"}},
    {"carriage_return_line_feed", "a\r\nb", {"a", "\r\n", "b"}},
    {"arabic_letters", "\u0642\u0637\u0631", {"\u0642", "\u0637", "\u0631"}},
    {"empty", "", {}},
};

// The splitting is kept between calls: a text never shows through in the next
// one, whatever the order or lengths.
TEST(GraphemesTest, SplitsIntoUserPerceivedCharactersCallAfterCall) {
  // The reversed pass starts with the empty text, and the second round follows the first without a
  // reset, so neighbours of different lengths meet in both orders.
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : kGraphemeCases) EXPECT_EQ(graphemes(c.text), c.characters) << c.name;
    for (auto it = std::rbegin(kGraphemeCases); it != std::rend(kGraphemeCases); ++it) {
      EXPECT_EQ(graphemes(it->text), it->characters) << it->name << " (reversed)";
    }
  }
}

TEST(GraphemesTest, CountAndFirstFewAgreeWithTheFullSplit) {
  for (const auto& c : kGraphemeCases) {
    EXPECT_EQ(graphemeCount(c.text), c.characters.size()) << c.name;
    // The minimum keeps the iterator inside the empty case, which has no second character to
    // reach.
    const std::vector<std::string> firstTwo(c.characters.begin(),
                                            c.characters.begin() + std::min<std::ptrdiff_t>(2, std::ssize(c.characters)));
    EXPECT_EQ(graphemes(c.text, 2), firstTwo) << c.name;
    // A limit of zero means no characters, not no limit.
    EXPECT_EQ(graphemes(c.text, 0), std::vector<std::string>{}) << c.name;
  }
}

}  // namespace
}  // namespace ardenlume::text
