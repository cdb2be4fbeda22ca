/*
 * Builds the access key for a document's chip from the document number, birth date and expiry
 * date. mrzKey fits the fields to 9, 6 and 6 characters and follows each with its own check digit,
 * 24 characters in all; if one field is missing there is no key.
 */
#include "passport/mrz_key.hpp"

#include "ardenlume/document_result_type.hpp"
#include "platform/date_format.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

// The first `width` characters, padded with fillers when shorter.
std::string fitted(const std::string& text, std::size_t width) {
  const auto characters = text::graphemes(text, width);
  std::string out;
  // "AB12" at width 9 becomes "AB12<<<<<"; longer text is cut to the width.
  for (std::size_t i = 0; i < width; ++i) out += i < characters.size() ? characters[i] : "<";
  return out;
}

}  // namespace

int mrzCheckDigit(const std::string& text) {
  static constexpr int kWeights[] = {7, 3, 1};
  int sum = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int value = 0;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
    else if (c == '<' || c == ' ') value = 0;
    else return 0;
    // "AB2" gives 10*7 + 11*3 + 2*1 = 105, so its digit is 5.
    sum += value * kWeights[i % 3];
  }
  return sum % 10;
}

std::optional<std::string> DocumentResultType::mrzKey() const {
  if (!dateOfBirth || !dateOfExpiry || !documentNumber) return std::nullopt;
  const auto number = fitted(*documentNumber, 9);
  const auto birth = fitted(platform::formatDate(*dateOfBirth, "yyMMdd"), 6);
  const auto expiry = fitted(platform::formatDate(*dateOfExpiry, "yyMMdd"), 6);
  return number + std::to_string(mrzCheckDigit(number)) + birth + std::to_string(mrzCheckDigit(birth)) + expiry +
         std::to_string(mrzCheckDigit(expiry));
}

}  // namespace ardenlume
