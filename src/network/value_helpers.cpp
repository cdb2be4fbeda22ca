/*
 * Parses optional dates and splits text into pieces of equal length. mrzLineLayout relies on
 * chunked for its lines, and both count graphemes rather than bytes, so no character is cut in
 * half.
 */
#include "network/value_helpers.hpp"

#include <algorithm>

#include "platform/date_format.hpp"
#include "public/text_case.hpp"

namespace ardenlume {

std::optional<Date> dateFromString(const std::optional<std::string>& text, const std::string& pattern) {
  if (!text) return std::nullopt;
  return platform::parseDate(*text, pattern);
}

std::vector<std::string> chunked(const std::string& text, std::size_t size) {
  std::vector<std::string> pieces;
  // With a step of zero the loop below would never advance.
  if (size == 0) return pieces;
  const auto characters = text::graphemes(text);
  for (std::size_t i = 0; i < characters.size(); i += size) {
    std::string piece;
    // The minimum cuts the last piece short: five characters in pieces of two give 2, 2 and 1.
    for (std::size_t j = i; j < std::min(i + size, characters.size()); ++j) piece += characters[j];
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

std::string mrzLineLayout(const std::string& text) {
  std::string flat = text;
  flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
  const std::size_t count = text::graphemeCount(flat);
  std::size_t lineLength = 0;
  // The total length alone selects the layout: 72 characters give a line length of 36 and so two
  // lines.
  if (count == 90) lineLength = 30;
  else if (count == 72) lineLength = 36;
  else if (count == 88) lineLength = 44;
  if (lineLength == 0) return flat;
  std::string out;
  for (const auto& line : chunked(flat, lineLength)) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

}  // namespace ardenlume
