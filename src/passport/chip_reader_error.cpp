/*
 * Turns a chip reading error into one line of English text, made of a fixed phrase for its kind
 * and the detail it carries, if any. The status bytes are not printed, so they appear in the text
 * just when the reason mentions them.
 */
#include "passport/chip_reader_error.hpp"

namespace ardenlume {

std::string ChipReaderError::localizedDescription() const {
  std::string text;
  // There is no default case, so compilers can warn when a new kind lacks a phrase.
  switch (kind) {
    case ChipReaderErrorKind::userCanceled: text = "The user canceled the chip read"; break;
    case ChipReaderErrorKind::connectionError: text = "Connection to the chip lost"; break;
    case ChipReaderErrorKind::authenticationFailed: text = "Access to the chip was refused"; break;
    case ChipReaderErrorKind::moreThanOneTag: text = "More than one tag in the field"; break;
    case ChipReaderErrorKind::responseError: text = "Chip answered with an error"; break;
    case ChipReaderErrorKind::unexpectedError: text = "Unexpected chip error"; break;
    case ChipReaderErrorKind::invalidTag: text = "Invalid tag"; break;
    case ChipReaderErrorKind::undecodableLength: text = "Cannot decode ASN.1 length"; break;
    case ChipReaderErrorKind::unknownTag: text = "Unknown data group tag"; break;
    case ChipReaderErrorKind::invalidResponse: text = "Invalid data"; break;
  }
  // For example invalidResponse with the detail "no header" reads "Invalid data: no header".
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace ardenlume
