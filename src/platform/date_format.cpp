/*
 * Converts dates to text and back, with one split of the pattern into tokens serving both
 * directions. formatDate fills each token from the local broken-down time, while parseDate moves a
 * cursor through the text token by token, then checks the fields and lets mktime turn local time
 * into an instant. Formatting accepts more than parsing: fraction and offset letters can be
 * written but not read.
 */
#include "platform/date_format.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace ardenlume::platform {
namespace {

// One piece of a pattern: a run of the same letter with its length, or literal text with letter
// and width both 0.
struct Token {
  char letter;  // 0 for literal text
  int width;
  std::string literal;
};

// Splits by runs, so "yyyy-MM" becomes y with width 4, the literal "-", and M with width 2.
std::vector<Token> tokenize(std::string_view pattern) {
  std::vector<Token> tokens;
  for (std::size_t i = 0; i < pattern.size();) {
    char c = pattern[i];
    if (c == '\'') {
      std::size_t end = pattern.find('\'', i + 1);
      // An unclosed quote takes the rest of the pattern; i then lands past the end and the loop
      // stops.
      if (end == std::string_view::npos) end = pattern.size();
      std::string text(pattern.substr(i + 1, end - i - 1));
      // A pair of quotes with nothing between stands for one quote character.
      tokens.push_back({0, 0, text.empty() ? "'" : text});
      i = end + 1;
      continue;
    }
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] == c) ++j;
      tokens.push_back({c, static_cast<int>(j - i), {}});
      i = j;
      continue;
    }
    tokens.push_back({0, 0, std::string(1, c)});
    ++i;
  }
  return tokens;
}

// Zeros go in after the minus sign and longer values are not cut: -5 at width 3 gives -005, 2024
// at width 1 stays 2024.
std::string padded(long value, int width) {
  std::string text = std::to_string(value);
  const std::size_t sign = value < 0 ? 1 : 0;
  if (text.size() - sign < static_cast<std::size_t>(width)) {
    text.insert(sign, static_cast<std::size_t>(width) - (text.size() - sign), '0');
  }
  return text;
}

std::tm localParts(Date date) {
  // Flooring, not truncating, puts instants before 1970 in the second they belong to, which
  // matches the fraction formatDate computes.
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
  std::tm parts{};
  localtime_r(&t, &parts);
  return parts;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, or the index leaves the table; parseDate tests the month first for
  // this reason.
  return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

}  // namespace

long utcOffsetSeconds(Date date) { return localParts(date).tm_gmtoff; }

std::string formatDate(Date date, std::string_view pattern) {
  const std::tm parts = localParts(date);
  // Measured from the floored second, this is never negative: a quarter second before the epoch
  // gives 0.75 of the preceding second.
  auto sinceSecond = date - std::chrono::floor<std::chrono::seconds>(date);
  const double fraction = std::chrono::duration<double>(sinceSecond).count();
  std::string out;
  for (const Token& token : tokenize(pattern)) {
    const int w = token.width;
    switch (token.letter) {
      case 0: out += token.literal; break;
      case 'y': {
        long year = parts.tm_year + 1900L;
        // Only "yy" shortens the year, 2024 to 24; other widths just set a minimum number of
        // digits.
        out += w == 2 ? padded(year % 100, 2) : padded(year, w);
        break;
      }
      case 'M': out += padded(parts.tm_mon + 1, w); break;
      case 'd': out += padded(parts.tm_mday, w); break;
      case 'H': out += padded(parts.tm_hour, w); break;
      case 'm': out += padded(parts.tm_min, w); break;
      case 's': out += padded(parts.tm_sec, w); break;
      case 'S': {
        // The clock has nanoseconds: digits past the ninth are zeros.
        const int digits = std::min(w, 9);
        long scale = 1;
        for (int i = 0; i < digits; ++i) scale *= 10;
        long value = static_cast<long>(fraction * static_cast<double>(scale));  // truncated
        // Should the product round up to the scale, it is held at all nines, so that it does not
        // take an extra digit.
        if (value >= scale) value = scale - 1;
        out += padded(value, digits) + std::string(static_cast<std::size_t>(w - digits), '0');
        break;
      }
      case 'Z': {
        long offset = parts.tm_gmtoff;
        char sign = offset < 0 ? '-' : '+';
        // Hours and minutes are split from the positive amount: -12600 seconds gives -0330.
        if (offset < 0) offset = -offset;
        out += sign + padded(offset / 3600, 2) + padded((offset % 3600) / 60, 2);
        break;
      }
      default: out += std::string(static_cast<std::size_t>(w), token.letter); break;
    }
  }
  return out;
}

std::optional<Date> parseDate(std::string_view text, std::string_view pattern, Date reference) {
  int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  bool twoDigitYear = false;
  std::size_t pos = 0;
  // Takes as many digits as it can up to maxDigits, so "20240315" splits under yyyyMMdd without
  // separators. With too few digits it fails and leaves value as it was.
  auto readNumber = [&](int minDigits, int maxDigits, int& value) {
    std::size_t start = pos;
    long v = 0;
    while (pos < text.size() && pos - start < static_cast<std::size_t>(maxDigits) &&
           text[pos] >= '0' && text[pos] <= '9') {
      v = v * 10 + (text[pos] - '0');
      ++pos;
    }
    if (pos - start < static_cast<std::size_t>(minDigits)) return false;
    value = static_cast<int>(v);
    return true;
  };
  for (const Token& token : tokenize(pattern)) {
    const int w = token.width;
    bool ok = true;
    switch (token.letter) {
      case 0:
        // pos is at most the text's size here, so substr cannot throw: a literal cut short by the
        // end compares unequal and ends the parse before another token.
        ok = text.substr(pos, token.literal.size()) == token.literal;
        pos += token.literal.size();
        break;
      case 'y':
        if (w == 2) {
          ok = readNumber(2, 2, year);
          twoDigitYear = true;
        } else {
          ok = readNumber(w, 4, year);
        }
        break;
      case 'M': ok = readNumber(w, 2, month); break;
      case 'd': ok = readNumber(w, 2, day); break;
      case 'H': ok = readNumber(w, 2, hour); break;
      case 'm': ok = readNumber(w, 2, minute); break;
      case 's': ok = readNumber(w, 2, second); break;
      default: ok = false; break;
    }
    if (!ok) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  // With reference year 2024, 44 stays 2044 but 45 becomes 1945; with 2095, 10 becomes 2110. This
  // comes before the day check because 29 February depends on the full year.
  if (twoDigitYear) {
    const int refYear = localParts(reference).tm_year + 1900;
    int candidate = (refYear / 100) * 100 + year;
    if (candidate > refYear + 20) candidate -= 100;
    if (candidate <= refYear - 80) candidate += 100;
    year = candidate;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // A negative value makes mktime find out itself whether daylight saving applies on that date.
  parts.tm_isdst = -1;
  std::time_t t = std::mktime(&parts);
  if (t == static_cast<std::time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) return std::nullopt;
  // system_clock counts nanoseconds in 64 bits (about 1677 to 2262): a date
  // beyond that would wrap around, so it is no readable date.
  using std::chrono::seconds;
  // Both limits are rounded inward to whole seconds, so the limits themselves still convert.
  constexpr auto kLatest = std::chrono::floor<seconds>(Date::max()).time_since_epoch().count();
  constexpr auto kEarliest = std::chrono::ceil<seconds>(Date::min()).time_since_epoch().count();
  if (t > kLatest || t < kEarliest) return std::nullopt;
  return std::chrono::system_clock::from_time_t(t);
}

}  // namespace ardenlume::platform
