/*
 * Maps letter case, splits text into user-perceived characters and checks UTF-8, all through ICU.
 * The case functions convert to UTF-16 and back. graphemes() and graphemeCount() share one break
 * iterator per thread, so each call must give it its own text before asking for boundaries.
 */
#include "public/text_case.hpp"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

namespace ardenlume::text {

std::string upper(const std::string& utf8) {
  std::string out;
  // The root locale keeps the result the same on every device: Turkish rules would turn "i" into a
  // dotted capital, and comparisons with codes would fail.
  icu::UnicodeString::fromUTF8(utf8).toUpper(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string lower(const std::string& utf8) {
  std::string out;
  icu::UnicodeString::fromUTF8(utf8).toLower(icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

std::string capitalized(const std::string& utf8) {
  std::string out;
  // With a null iterator ICU finds the word starts with one of its own.
  icu::UnicodeString::fromUTF8(utf8).toTitle(nullptr, icu::Locale::getRoot()).toUTF8String(out);
  return out;
}

namespace {

// Building an iterator loads and compiles its rules, many times the cost of
// splitting a line: each thread keeps one and gives it every new text.
icu::BreakIterator* characterBreaks() {
  thread_local const std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The null result is kept for the thread's lifetime; graphemes() then returns nothing and
    // graphemeCount() zero.
    if (U_FAILURE(status)) made.reset();
    return made;
  }();
  return it.get();
}

}  // namespace

std::vector<std::string> graphemes(const std::string& utf8, std::size_t atMost) {
  std::vector<std::string> out;
  icu::BreakIterator* it = characterBreaks();
  if (it == nullptr) return out;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  // The iterator refers to this string without copying it, so `text` must live until the loop
  // ends.
  it->setText(text);
  int32_t start = it->first();
  // Boundaries count UTF-16 units. For "e", a combining accent and "a" they are 0, 2 and 3, which
  // gives two pieces. An `atMost` of 0 gives none.
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE && out.size() < atMost; start = end, end = it->next()) {
    std::string piece;
    text.tempSubStringBetween(start, end).toUTF8String(piece);
    out.push_back(std::move(piece));
  }
  return out;
}

std::size_t graphemeCount(const std::string& utf8) {
  icu::BreakIterator* it = characterBreaks();
  if (it == nullptr) return 0;
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  it->setText(text);
  std::size_t count = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

bool isValidUtf8(const std::string& bytes) {
  const auto* s = reinterpret_cast<const uint8_t*>(bytes.data());
  const auto length = static_cast<int32_t>(bytes.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves `i` past one code point and sets `c` negative on an ill-formed sequence. Empty input
    // never gets here and counts as valid.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

}  // namespace ardenlume::text
