/*
 * Reads DG13 in three ways: as a generic map of elements, as Qatar's fixed-layout records, or as
 * Lebanon's tagged names. The generic and Lebanon parsers move the shared cursor, while the Qatar
 * parser indexes the bytes itself. Both country parsers collect a readable dump and an Arabic
 * name; they do not override didParse, so their datagroupType stays Unknown.
 */
#include "passport/data_group_13.hpp"

#include <cstdio>

#include "logging/log.hpp"
#include "network/value_helpers.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

// Pads to four digits for the dump, so 0x5C prints "005C". Tags of up to two bytes fit the buffer
// with its terminator.
std::string tagHex4(int tag) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(tag));
  return text;
}

// Unpadded form used as the key of elements: 0x5C gives "5C". Lookups must use this form and not
// the padded one.
std::string tagHexShort(int tag) {
  char text[8];
  std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(tag));
  return text;
}

}  // namespace

ChipStatus DataGroup13::parse(const Bytes& bytes) {
  Log::log(LogLevel::verbose, [&bytes] { return "Hex Array : " + hexUpper(bytes); });
  // The first element is read even from an empty value.
  do {
    auto element = readNextElement();
    if (!element) return element.error();
    content += "TAG: " + tagHex4(element->tag) + ": " + "Value: " + hexUpper(element->value) + "\n";
    // A repeated tag replaces the earlier value here, while the dump keeps both.
    elements[tagHexShort(element->tag)] = element->value;
  } while (!atEnd());
  return {};
}

void DataGroup13::didParse() {
  datagroupType = DataGroupId::DG13;
  content = "TAG: " + name(datagroupType) + content;
  Log::log(LogLevel::info, [this] { return "Available contents: " + content; });
}

// The name ends at the first separator and the caption starts after the last, so anything between
// them is dropped. For "414220002706" the name is "AB" and the caption is the single unit 0x0627.
QatarDG13Parser::NameArea QatarDG13Parser::splitNameArea(const std::string& hex) {
  const auto firstFound = hex.find("2000");
  const auto lastFound = hex.rfind("2000");
  const std::size_t first = firstFound == std::string::npos ? 0 : firstFound;
  const std::size_t last = lastFound == std::string::npos ? 0 : lastFound;
  NameArea area;
  if (auto bytes = bytesFromHex(hex.substr(0, first))) area.name = utf8Text(*bytes);
  // The size test keeps substr from throwing when the text is too short to hold four digits.
  if (auto bytes = bytesFromHex(last + 4 <= hex.size() ? hex.substr(last + 4) : std::string())) {
    area.caption = utf16leText(*bytes);
  }
  return area;
}

// Indexes bytes from 0 and ignores pos, so the field count and version are the two bytes that
// construct has already stepped over as outer tag and length.
ChipStatus QatarDG13Parser::parse(const Bytes& bytes) {
  constexpr std::size_t kNameAreaSize = 70;
  constexpr std::size_t kLengthOffset = 72;
  constexpr std::size_t kValueOffset = 73;
  if (bytes.size() < 2) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "no header");
  // Stored and dumped; the loop below is bounded by the remaining bytes, not by this count.
  numberOfFields = bytes[0];
  content += "Number Of Fields: " + std::to_string(numberOfFields) + "\n";
  version = bytes[1];
  content += "Version: " + std::to_string(version) + "\n";
  const std::span<const std::uint8_t> all(bytes);
  std::size_t i = 2;
  // A record that does not fit in what remains ends the parse.
  while (i < bytes.size() && bytes.size() - i >= kValueOffset) {
    const std::size_t valueLength = bytes[i + kLengthOffset];
    // The loop condition guarantees 73 bytes, so this subtraction cannot wrap.
    if (bytes.size() - i - kValueOffset < valueLength) break;
    const auto area = splitNameArea(hexUpper(all.subspan(i, kNameAreaSize)));
    const auto value = utf16leText(all.subspan(i + kValueOffset, valueLength));
    // Must come before the continue below, or an undecodable record would be read again forever. A
    // value of 10 bytes in the first record moves i from 2 to 85.
    i += kValueOffset + valueLength;
    if (!value || !area.caption || !area.name) continue;
    content += *area.name + "\t" + *area.caption + ":" + ": " + *value + "\n";
    // Upper-casing lets field names match whatever their letter case.
    const auto fieldName = text::upper(*area.name);
    if (fieldName == "FU_NAME_AR") arabicName = value;
    else if (fieldName == "ADDRESS_AR") arabicAddress = value;
    else if (fieldName == "PL_BRTH_AR") arabicPlaceOfBirth = value;
    else if (fieldName == "NATIONA_AR") arabicNationality = value;
  }
  return {};
}

// Here the tag list is read as an ordinary element and its value dumped, then the name elements
// follow to the end. At least one must be present.
ChipStatus LebanonDG13Parser::parse(const Bytes&) {
  auto tagList = readNextElement();
  if (!tagList) return tagList.error();
  content += "TAG: " + tagHex4(tagList->tag) + "\n";
  content += "Available TAGS: \n";
  // Four hexadecimal digits make up one two-byte tag.
  for (const auto& tag : chunked(hexUpper(tagList->value), 4)) content += tag + "\n";
  do {
    auto element = readNextElement();
    if (!element) return element.error();
    const auto text = utf8Text(element->value);
    content += "TAG: " + tagHex(element->tag) + ": " + "Value: " + text.value_or("") + "\n";
    if (element->tag == 0x9F0E) arabicFirstName = text;
    else if (element->tag == 0x9F0F) arabicLastName = text;
    else if (element->tag == 0x9F1D) arabicFatherName = text;
  } while (!atEnd());
  // Joined as first, father's and last name, whatever order the elements came in. After a
  // successful parse arabicName is always set, to an empty string when no name was found.
  std::string fullName = arabicFirstName.value_or("");
  if (arabicFatherName) fullName += " " + *arabicFatherName;
  if (arabicLastName) fullName += " " + *arabicLastName;
  arabicName = fullName;
  return {};
}

}  // namespace ardenlume
