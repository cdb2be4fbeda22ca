#pragma once
// Locale-independent Unicode case mapping and grapheme helpers (ICU).

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace ardenlume::text {

[[nodiscard]] std::string upper(const std::string& utf8);
[[nodiscard]] std::string lower(const std::string& utf8);
// First letter of every word upper case, the other letters lower case.
[[nodiscard]] std::string capitalized(const std::string& utf8);
// The user-perceived characters (extended grapheme clusters) of a text, the
// first `atMost` of them.
[[nodiscard]] std::vector<std::string> graphemes(const std::string& utf8,
                                                 std::size_t atMost = std::numeric_limits<std::size_t>::max());
// How many user-perceived characters a text has, without copying them out.
[[nodiscard]] std::size_t graphemeCount(const std::string& utf8);
// True when the bytes are valid UTF-8.
[[nodiscard]] bool isValidUtf8(const std::string& bytes);

}  // namespace ardenlume::text
