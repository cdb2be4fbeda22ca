/*
 * Fills the document detail fields of DG12 from its tagged elements, as text, a decoded date or
 * raw image bytes. The base class drives the walk and calls back for each element, and the closing
 * hook sets the type, heads the dump and logs it.
 */
#include "passport/data_group_12.hpp"

#include "logging/log.hpp"

namespace ardenlume {
namespace {

// Writes bytes as decimal numbers, so FF D8 gives "[255, 216]". Unlike text, this can show image
// data too.
std::string decimalList(const Bytes& bytes) {
  std::string text = "[";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(bytes[i]);
  }
  return text + "]";
}

}  // namespace

ChipStatus DataGroup12::parse(const Bytes&) {
  return readTaggedElements([this](const Element& element) {
    content += "TAG: " + tagHex(element.tag) + ": " + decimalList(element.value) + "\n";
    switch (element.tag) {
      case 0x5F19: issuingAuthority = utf8Text(element.value); break;
      // The bytes 20 24 03 15 become "20240315", as each BCD digit is also its hexadecimal digit.
      case 0x5F26:
        // Four bytes are a BCD date (YYYYMMDD); anything else is text.
        dateOfIssue = element.value.size() == 4 ? std::optional(hexUpper(element.value)) : utf8Text(element.value);
        break;
      case 0x5F1B: endorsementsOrObservations = utf8Text(element.value); break;
      case 0x5F1C: taxOrExitRequirements = utf8Text(element.value); break;
      // Image bytes are copied as they are, with no check of their format.
      case 0x5F1D: frontImage = element.value; break;
      case 0x5F1E: rearImage = element.value; break;
      case 0x5F55: personalizationTime = utf8Text(element.value); break;
      case 0x5F56: personalizationDeviceSerialNr = utf8Text(element.value); break;
      // Other tags appear in the dump but fill no field.
      default: break;
    }
  });
}

void DataGroup12::didParse() {
  datagroupType = DataGroupId::DG12;
  content = "TAG: " + name(datagroupType) + content;
  Log::log(LogLevel::info, [this] { return "Available contents: " + content; });
}

}  // namespace ardenlume
