/*
 * Turns the text of a card's barcode into BarcodeData, choosing the layout by issuing state. One
 * reader keeps only the text up to the first bar; the other two recover UTF-8 with
 * decodeLatin1Bytes, split it on a separator and assign the parts by position. A reader that
 * cannot decode its text returns before touching the data, so the caller gets a non-null object
 * either way.
 */
#include "barcode/barcode_payload.hpp"

#include <unicode/utf8.h>

#include <array>
#include <cstdint>
#include <vector>

#include "logging/log.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

using Field = std::optional<std::string> BarcodeData::*;

// The order is the payload's order: part 0 goes to the first entry, part 1 to the next. Moving an
// entry puts values in the wrong fields.
constexpr std::array<Field, 10> kSyrianFields = {
    &BarcodeData::arabicFirstName, &BarcodeData::arabicLastName,     &BarcodeData::arabicFatherName,
    &BarcodeData::arabicMotherName, &BarcodeData::dateOfBirth,       &BarcodeData::arabicPlaceOfBirth,
    &BarcodeData::dateOfIssue,      &BarcodeData::dateOfExpiry,      &BarcodeData::documentNumber,
    &BarcodeData::personalNumber,
};

constexpr std::array<Field, 8> kOmaniFields = {
    &BarcodeData::type,           &BarcodeData::nationality, &BarcodeData::arabicLastName, &BarcodeData::arabicFirstName,
    &BarcodeData::documentNumber, &BarcodeData::dateOfBirth, &BarcodeData::gender,         &BarcodeData::dateOfExpiry,
};

// Every part between separators, empty ones included; at least one part.
std::vector<std::string> splitKeepingEmpty(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  // After a trailing separator, start equals the text's size, which substr accepts and answers
  // with an empty part: "a##" gives "a", "" and "".
  parts.push_back(text.substr(start));
  return parts;
}

template <std::size_t N>
void fillByPosition(BarcodeData& data, const std::vector<std::string>& parts, const std::array<Field, N>& fields) {
  // The shorter list sets the end: missing parts leave their fields absent and surplus parts are
  // ignored. An empty part is stored as a present but empty string.
  for (std::size_t i = 0; i < fields.size() && i < parts.size(); ++i) data.*fields[i] = parts[i];
}

std::string orEmpty(const std::optional<std::string>& value) { return value.value_or(""); }

void readMachineReadablePrefix(BarcodeData& data, const std::string& text, const std::string& state) {
  Log::log(LogLevel::debug, [&] { return "Content of " + state + ": " + text; });
  // The bar itself is kept, so "AB|CD" gives "AB|"; without a bar, mrz stays absent.
  if (const auto bar = text.find('|'); bar != std::string::npos) data.mrz = text.substr(0, bar + 1);
}

void readSyrianFields(BarcodeData& data, const std::string& text) {
  const auto decoded = decodeLatin1Bytes(text);
  if (!decoded) return;
  Log::log(LogLevel::debug, [&] { return "Content of SYR: " + *decoded; });
  fillByPosition(data, splitKeepingEmpty(*decoded, '#'), kSyrianFields);
  // Payload order differs from name order: "A#B#C" holds first, last and father's name, and gives
  // "A C B".
  data.arabicName = orEmpty(data.arabicFirstName) + " " + orEmpty(data.arabicFatherName) + " " +
                    orEmpty(data.arabicLastName);
}

void readOmaniFields(BarcodeData& data, const std::string& text, const std::string& state) {
  const auto decoded = decodeLatin1Bytes(text);
  if (!decoded) return;
  Log::log(LogLevel::debug, [&] { return "Content of " + state + ": " + *decoded; });
  fillByPosition(data, splitKeepingEmpty(*decoded, ';'), kOmaniFields);
  data.arabicName = orEmpty(data.arabicFirstName) + " " + orEmpty(data.arabicLastName);
}

}  // namespace

std::optional<std::string> decodeLatin1Bytes(const std::string& text) {
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::string bytes;
  bytes.reserve(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c;
    // U8_NEXT moves i past one character and sets c negative on malformed UTF-8. The characters
    // U+00D8 U+00A7 become bytes D8 A7, which spell the Arabic letter U+0627.
    U8_NEXT(s, i, length, c);
    if (c < 0 || c > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(c));
  }
  // Characters within Latin-1 can still give broken UTF-8: a lone U+00E9 becomes byte E9, an
  // incomplete sequence, and is rejected.
  if (!text::isValidUtf8(bytes)) return std::nullopt;
  return bytes;
}

std::shared_ptr<BarcodeData> parseBarcode(const std::string& text, const std::optional<std::string>& issuingState) {
  auto data = std::make_shared<BarcodeData>();
  if (!issuingState) return data;
  const std::string state = text::upper(*issuingState);
  if (state == "IRQ" || state == "EGY") {
    readMachineReadablePrefix(*data, text, *issuingState);
  } else if (state == "SYR") {
    readSyrianFields(*data, text);
  } else if (state == "OMN") {
    readOmaniFields(*data, text, *issuingState);
  }
  return data;
}

}  // namespace ardenlume
