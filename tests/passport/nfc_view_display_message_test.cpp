/*
 * These tests pin the exact texts shown while a chip is read. Progress messages are a heading
 * followed by a five-dot bar, which the tests rebuild with their own helper, and error messages
 * map a reader error to a sentence. The comparisons cover whole strings, so spaces and line breaks
 * count.
 */
#include "passport/nfc_view_display_message.hpp"

#include <gtest/gtest.h>

namespace ardenlume {
namespace {

// The trailing space is part of every dot, including the last one in a bar.
const std::string kGreen = "\U0001F7E2 ";
const std::string kWhite = "\u26AA\uFE0F ";

// Takes the number of green dots, not a percentage, so each test states the rounding it expects.
std::string bar(int green) {
  std::string text;
  for (int i = 0; i < 5; ++i) text += i < green ? kGreen : kWhite;
  return text;
}

// Each full 20 percent turns one dot green and the remainder is dropped: 45 gives 2, 19 gives 0,
// 100 gives 5. Values outside 0 to 100 are clamped, so 250 still gives five dots and -40 none.
TEST(NFCViewDisplayMessageTest, ProgressTexts) {
  EXPECT_EQ(NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId::DG2, 45).description(),
            "Reading DG2.....\n\n" + bar(2));
  EXPECT_EQ(NFCViewDisplayMessage::readingDataGroupProgress(DataGroupId::SOD, 20).description(),
            "Reading SOD.....\n\n" + bar(1));
  EXPECT_EQ(NFCViewDisplayMessage::authenticatingWithPassport(0).description(), "Authenticating.....\n\n" + bar(0));
  EXPECT_EQ(NFCViewDisplayMessage::authenticatingWithPassport(19).description(), "Authenticating.....\n\n" + bar(0));
  EXPECT_EQ(NFCViewDisplayMessage::authenticatingWithPassport(100).description(), "Authenticating.....\n\n" + bar(5));
  EXPECT_EQ(progressBar(250), bar(5));
  EXPECT_EQ(progressBar(-40), bar(0));
}

TEST(NFCViewDisplayMessageTest, FixedTexts) {
  EXPECT_EQ(NFCViewDisplayMessage::requestPresentPassport().description(),
            "Hold your iPhone near an NFC enabled document.");
  EXPECT_EQ(NFCViewDisplayMessage::successfulRead().description(), "Document read successfully");
}

// Kinds without a sentence of their own fall back to the generic text, even when the error carries
// a text, as the unexpectedError row shows. A response error appends its reason and both status
// bytes in lower-case hex, so 0x6A, 0x82 becomes "(0x6a, 0x82)".
TEST(NFCViewDisplayMessageTest, ErrorTexts) {
  const std::string generic = "Sorry, there was a problem reading the document. Please try again";
  struct Case {
    ChipReaderError error;
    std::string text;
  };
  for (const auto& c : std::vector<Case>{
           {ChipReaderError::of(ChipReaderErrorKind::invalidTag), "Tag not valid."},
           {ChipReaderError::of(ChipReaderErrorKind::connectionError), "Connection error. Please try again."},
           {ChipReaderError::of(ChipReaderErrorKind::authenticationFailed), "Authentication Failed. "},
           {ChipReaderError::of(ChipReaderErrorKind::moreThanOneTag),
            "More than 1 tags was found. Please present only 1 tag."},
           {ChipReaderError::response("File or application not found", 0x6A, 0x82),
            "Sorry, there was a problem reading the document. File or application not found - (0x6a, 0x82)"},
           {ChipReaderError::of(ChipReaderErrorKind::userCanceled), generic},
           {ChipReaderError::of(ChipReaderErrorKind::unexpectedError, "with a text"), generic},
           {ChipReaderError::of(ChipReaderErrorKind::undecodableLength), generic},
       }) {
    EXPECT_EQ(NFCViewDisplayMessage::error(c.error).description(), c.text);
  }
}

}  // namespace
}  // namespace ardenlume
