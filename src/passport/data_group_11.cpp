/*
 * Fills the personal detail fields of DG11 from its tagged elements and builds a text dump
 * alongside. The base class walks the elements and calls back for each one; the closing hook then
 * sets the type and frames and logs the dump.
 */
#include "passport/data_group_11.hpp"

#include "logging/log.hpp"

namespace ardenlume {

ChipStatus DataGroup11::parse(const Bytes&) {
  return readTaggedElements([this](const Element& element) {
    // Invalid UTF-8 shows as "nil" in the dump and leaves the field unset. A repeated tag
    // overwrites the earlier value, even with nothing.
    const auto text = utf8Text(element.value);
    content += "TAG: " + tagHex(element.tag) + ": " + text.value_or("nil") + "\n";
    switch (element.tag) {
      case 0x5F0E: fullName = text; break;
      case 0x5F10: personalNumber = text; break;
      case 0x5F2B: dateOfBirth = text; break;
      case 0x5F11: placeOfBirth = text; break;
      case 0x5F42: address = text; break;
      case 0x5F12: telephone = text; break;
      case 0x5F13: profession = text; break;
      case 0x5F14: title = text; break;
      case 0x5F15: personalSummary = text; break;
      case 0x5F16: proofOfCitizenship = text; break;
      case 0x5F17: tdNumbers = text; break;
      case 0x5F18: custodyInfo = text; break;
      default: break;
    }
  });
}

void DataGroup11::didParse() {
  // Set before the dump is framed, because the framing prints the name of this type.
  datagroupType = DataGroupId::DG11;
  content += "TAG: " + name(datagroupType) + "\n";
  content = "TAG: " + name(datagroupType) + content;
  Log::log(LogLevel::info, [this] { return "Available contents: " + content; });
}

}  // namespace ardenlume
