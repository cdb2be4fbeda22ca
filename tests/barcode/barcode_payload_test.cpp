/*
 * Texts as a barcode reader delivers them go through parseBarcode together with an issuing state,
 * and the outcome is compared in two ways: the fields that got a value and the payload lines
 * written to the log. A table drives the main test, so a new state or text shape needs one more
 * row. Two smaller tests then look at the log level of the payload lines and at the step that
 * turns one-character-per-byte text back into UTF-8.
 */
#include "barcode/barcode_payload.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "ardenlume/platform/barcode_detector.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using Fields = std::map<std::string, std::string>;

// The fields that are set, by name.
Fields setFields(const BarcodeData& data) {
  // Each name is paired with a pointer to its member so one loop can read them all. A field that
  // is absent from this list would not be compared, however the parser fills it.
  const std::vector<std::pair<const char*, std::optional<std::string> BarcodeData::*>> all = {
      {"arabicFirstName", &BarcodeData::arabicFirstName},
      {"arabicLastName", &BarcodeData::arabicLastName},
      {"arabicFatherName", &BarcodeData::arabicFatherName},
      {"arabicMotherName", &BarcodeData::arabicMotherName},
      {"arabicPlaceOfBirth", &BarcodeData::arabicPlaceOfBirth},
      {"dateOfBirth", &BarcodeData::dateOfBirth},
      {"dateOfIssue", &BarcodeData::dateOfIssue},
      {"dateOfExpiry", &BarcodeData::dateOfExpiry},
      {"documentNumber", &BarcodeData::documentNumber},
      {"personalNumber", &BarcodeData::personalNumber},
      {"arabicName", &BarcodeData::arabicName},
      {"type", &BarcodeData::type},
      {"nationality", &BarcodeData::nationality},
      {"gender", &BarcodeData::gender},
      {"mrz", &BarcodeData::mrz},
  };
  Fields set;
  for (const auto& [name, field] : all) {
    // An entry is made for a field that holds an empty string, but not for an unset one. That is
    // how the expected maps tell a part that was empty from a part that was not there.
    if (data.*field) set[name] = *(data.*field);
  }
  return set;
}

// How a camera reads UTF-8 bytes: one Latin-1 character per byte.
std::string scanned(const std::string& utf8) {
  // The letter أ is the bytes D8 A3, so it comes out as the two characters U+00D8 and U+00A3.
  return platform::latin1Text(std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
}

// Shared by the row with exactly ten parts and the row with twelve. The arabicName entry is not a
// part of the text: it joins the first, third and second parts, giving "Ahmad Omar Haddad".
const Fields kSyrianTen = {
    {"arabicFirstName", "Ahmad"},     {"arabicLastName", "Haddad"},    {"arabicFatherName", "Omar"},
    {"arabicMotherName", "Layla"},    {"dateOfBirth", "1990-01-02"},   {"arabicPlaceOfBirth", "Damascus"},
    {"dateOfIssue", "2015-03-04"},    {"dateOfExpiry", "2025-03-04"},  {"documentNumber", "N0123456"},
    {"personalNumber", "01234567890"}, {"arabicName", "Ahmad Omar Haddad"},
};

// An empty expected map together with an empty log list means the text was not taken up at all; an
// empty map with a log line means it was read but held nothing to fill.
struct Case {
  const char* name;
  std::optional<std::string> state;
  std::string text;
  Fields expected;
  std::vector<std::string> logged;  // the payload lines
};

TEST(BarcodePayloadTest, FillsTheFieldsOfEachIssuingState) {
  const std::string syrian = "Ahmad#Haddad#Omar#Layla#1990-01-02#Damascus#2015-03-04#2025-03-04#N0123456#01234567890";
  // The order differs from the Syrian text: here the last name is the third part and the first
  // name the fourth.
  const std::string omani = "ID;OMN;AlBalushi;Said;12345678;01/02/1985;M;01/02/2030";
  const std::string arabic = "أحمد#حداد#عمر";
  // The joined name keeps its two separating spaces when parts are empty or absent: "A##C" gives
  // "A C " and the lone part "ID" gives a single space. State codes match in either case, but the
  // log repeats the state as it was passed in.
  const std::vector<Case> cases = {
      {"iraqi prefix up to the first bar, state kept as stored in the log", "irq", "IDIRQA12345678<<<|XYZ",
       {{"mrz", "IDIRQA12345678<<<|"}}, {"Content of irq: IDIRQA12345678<<<|XYZ"}},
      {"only the first bar ends the prefix", "EGY", "A|B|C", {{"mrz", "A|"}}, {"Content of EGY: A|B|C"}},
      {"egyptian text without a bar", "EGY", "NOBAR", {}, {"Content of EGY: NOBAR"}},
      {"syrian ten parts", "SYR", syrian, kSyrianTen, {"Content of SYR: " + syrian}},
      {"syrian parts after the tenth are ignored", "syr", syrian + "#extra#more", kSyrianTen,
       {"Content of SYR: " + syrian + "#extra#more"}},
      {"syrian three parts", "SYR", "A#B#C",
       {{"arabicFirstName", "A"}, {"arabicLastName", "B"}, {"arabicFatherName", "C"}, {"arabicName", "A C B"}},
       {"Content of SYR: A#B#C"}},
      {"syrian empty part kept", "SYR", "A##C",
       {{"arabicFirstName", "A"}, {"arabicLastName", ""}, {"arabicFatherName", "C"}, {"arabicName", "A C "}},
       {"Content of SYR: A##C"}},
      {"syrian Arabic bytes read one per character", "SYR", scanned(arabic),
       {{"arabicFirstName", "أحمد"}, {"arabicLastName", "حداد"}, {"arabicFatherName", "عمر"},
        {"arabicName", "أحمد عمر حداد"}},
       {"Content of SYR: " + arabic}},
      {"omani eight parts", "OMN", omani,
       {{"type", "ID"}, {"nationality", "OMN"}, {"arabicLastName", "AlBalushi"}, {"arabicFirstName", "Said"},
        {"documentNumber", "12345678"}, {"dateOfBirth", "01/02/1985"}, {"gender", "M"},
        {"dateOfExpiry", "01/02/2030"}, {"arabicName", "Said AlBalushi"}},
       {"Content of OMN: " + omani}},
      {"omani one part", "Omn", "ID", {{"type", "ID"}, {"arabicName", " "}}, {"Content of Omn: ID"}},
      {"two Latin-1 characters spelling one Arabic letter", "SYR", "\u00D8\u00A3",
       {{"arabicFirstName", "أ"}, {"arabicName", "أ  "}}, {"Content of SYR: أ"}},
      {"a letter already decoded is outside Latin-1", "SYR", "أحمد#A", {}, {}},
      {"a lone lead byte is not UTF-8", "OMN", "\u00D8;A", {}, {}},
      {"text that is not UTF-8 itself", "SYR", "\xff#A", {}, {}},
      {"other state", "QAT", "A|B#C;D", {}, {}},
      {"no state", std::nullopt, "A|B#C;D", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::LogCapture log;
    const auto data = parseBarcode(c.text, c.state);
    // An unknown state, no state or undecodable text still yields an object, just one with no
    // fields set.
    ASSERT_TRUE(data);
    EXPECT_EQ(setFields(*data), c.expected);
    std::vector<std::string> payloadLines;
    // Other messages are logged during a parse too, so the lines are picked out by their prefix;
    // rfind from position 0 matches at the start alone.
    for (const auto& m : log.messages()) {
      if (m.rfind("Content of ", 0) == 0) payloadLines.push_back(m);
    }
    EXPECT_EQ(payloadLines, c.logged);
    EXPECT_EQ(log.count("BarcodeData initialized."), 1);
  }
}

TEST(BarcodePayloadTest, PayloadLinesAreDebugOnly) {
  // The capture drops what is below info here, while the captures in the table test use the
  // default level and do see the payload line.
  testing::LogCapture log(LogLevel::info);
  (void)parseBarcode("A|B", "IRQ");
  EXPECT_FALSE(log.contains("Content of"));
}

TEST(BarcodePayloadTest, Latin1BytesAreReadAsUtf8) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"abc#1", "abc#1"},
      {"", ""},
      {"\u00D8\u00A3", "أ"},
      {scanned("عمر"), "عمر"},
      {"أ", std::nullopt},
      {"\u00D8", std::nullopt},
      {"\u00C0\u0080", std::nullopt},  // an overlong form
      {"\xC3", std::nullopt},
  };
  // No value comes back in three situations: a character above U+00FF has no single byte, the
  // collected bytes are not valid UTF-8, or the text itself is malformed. Empty text is a valid
  // result and comes back as an empty string.
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(decodeLatin1Bytes(text), expected);
  }
}

}  // namespace
}  // namespace ardenlume
