/*
 * Turns one step of a chip read into the text of the NFC sheet. The kind picks the sentence; the
 * two progress kinds add a bar of circles, and an error goes through its own table, where one kind
 * also prints the reader's reason and both status bytes in hex.
 */
#include "passport/nfc_view_display_message.hpp"

#include <algorithm>
#include <cstdio>

namespace ardenlume {
namespace {

std::string hexByte(std::uint8_t byte) {
  // Two hex digits and the terminator need three places, so 0x6a becomes "6a" with one to spare.
  char text[4];
  std::snprintf(text, sizeof text, "%02x", byte);
  return text;
}

std::string errorText(const ChipReaderError& error) {
  switch (error.kind) {
    case ChipReaderErrorKind::invalidTag: return "Tag not valid.";
    case ChipReaderErrorKind::connectionError: return "Connection error. Please try again.";
    case ChipReaderErrorKind::authenticationFailed: return "Authentication Failed. ";
    case ChipReaderErrorKind::moreThanOneTag: return "More than 1 tags was found. Please present only 1 tag.";
    case ChipReaderErrorKind::responseError:
      return "Sorry, there was a problem reading the document. " + error.reason + " - (0x" + hexByte(error.sw1) +
             ", 0x" + hexByte(error.sw2) + ")";
    default: return "Sorry, there was a problem reading the document. Please try again";
  }
}

}  // namespace

std::string progressBar(int percent) {
  // Integer division drops a partial step: 39 gives 1 green circle, 100 gives 5. The clamp holds
  // 120 (6) and -40 (-2) within the five places.
  const int green = std::clamp(percent / 20, 0, 5);
  std::string bar;
  for (int i = 0; i < green; ++i) bar += "\U0001F7E2 ";
  for (int i = green; i < 5; ++i) bar += "\u26AA\uFE0F ";
  return bar;
}

std::string NFCViewDisplayMessage::description() const {
  switch (kind_) {
    case Kind::authenticatingWithPassport: return "Authenticating.....\n\n" + progressBar(progress_);
    case Kind::readingDataGroupProgress: return "Reading " + name(dataGroup_) + ".....\n\n" + progressBar(progress_);
    case Kind::requestPresentPassport: return "Hold your iPhone near an NFC enabled document.";
    case Kind::successfulRead: return "Document read successfully";
    // Without a stored error the text comes from a default-constructed one, so an empty optional
    // is not dereferenced.
    case Kind::error: return error_ ? errorText(*error_) : errorText({});
  }
  return {};
}

}  // namespace ardenlume
