/*
 * Exercises three readers of DG13 content: a generic one that keeps elements by tag, one for
 * Qatar's fixed-width records and one for Lebanon's tagged names. Inputs are assembled from bytes,
 * passed to DataGroup::make and compared with the dump, the Arabic fields or the error. The Qatar
 * input has no outer tag, so its two header bytes take the place of the outer tag and length that
 * the base class reads first. A bad Qatar record costs at most the rest of the records, while a
 * bad header fails construction.
 */
#include "passport/data_group_13.hpp"

#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::concat;
using testing::textBytes;
using testing::tlv;

// Writes the low byte first, so U+0645 becomes 45 06. Code units are copied one by one, which
// keeps surrogates as they are.
Bytes utf16le(const std::u16string& text) {
  Bytes out;
  for (char16_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  return out;
}

// A Qatar record: a 70-byte name area (name, 0x20 0x00, padding, 0x20 0x00,
// caption), two unread bytes, the value length and the value.
Bytes qatarRecord(const std::string& name, const std::u16string& caption, const Bytes& value) {
  const Bytes captionBytes = utf16le(caption);
  // Fills the area to exactly 70 bytes: "FU_NAME_AR" takes 10, the two separators 4 and the
  // caption "Name" 8, leaving 48. Name and caption together must not exceed 66 bytes, because the
  // subtraction is unsigned.
  const Bytes padding(70 - name.size() - 4 - captionBytes.size(), 0x00);
  const Bytes area = concat({textBytes(name), {0x20, 0x00}, padding, {0x20, 0x00}, captionBytes});
  // The length is a single byte, so a value must stay below 256 bytes.
  return concat({area, {0x00, 0x00, static_cast<std::uint8_t>(value.size())}, value});
}

TEST(DataGroup13Test, KeepsElementsByTagAndDumpsThem) {
  testing::LogCapture log;
  // The outer length 7 covers the tag list (4 bytes) and an empty 9F0E element (3 bytes).
  auto dg13 = DataGroup::make<DataGroup13>({0x6D, 0x07, 0x5C, 0x02, 0x9F, 0x0E, 0x9F, 0x0E, 0x00});
  ASSERT_TRUE(dg13.ok());
  const auto& group = *dg13.value();
  EXPECT_EQ(group.datagroupType, DataGroupId::DG13);
  // Tags are padded to four digits in the dump, so 5C prints as 005C, while the element map below
  // uses the unpadded key.
  const std::string dump = "TAG: DG13TAG: 005C: Value: 9F0E\nTAG: 9F0E: Value: \n";
  EXPECT_EQ(group.content, dump);
  EXPECT_EQ(group.elements.at("5C"), (Bytes{0x9F, 0x0E}));
  EXPECT_EQ(group.elements.at("9F0E"), Bytes{});
  EXPECT_EQ(log.count("Hex Array : 6D075C029F0E9F0E00"), 1);
  EXPECT_EQ(log.count("Available contents: " + dump), 1);
}

TEST(DataGroup13Test, EmptyOrOverlongElementsFail) {
  // The first input has no element at all; the second declares nine bytes and supplies two.
  for (const auto& bytes : std::vector<Bytes>{{0x6D, 0x00}, {0x6D, 0x04, 0x5C, 0x09, 0x01, 0x02}}) {
    EXPECT_FALSE(DataGroup::make<DataGroup13>(bytes).ok()) << hexUpper(bytes);
  }
}

TEST(QatarDG13ParserTest, ReadsRecordsIntoDumpAndArabicFields) {
  const std::u16string name = u"\u0645\u062D\u0645\u062F";
  const std::u16string address = u"\u0627\u0644\u062F\u0648\u062D\u0629";
  // The header announces four fields, but three records follow. The number is reported as read and
  // does not make the parse fail.
  const Bytes input = concat({{0x04, 0x01},
                              qatarRecord("FU_NAME_AR", u"Name", utf16le(name)),
                              qatarRecord("address_ar", u"Addr", utf16le(address)),
                              qatarRecord("OTHER", u"Other", utf16le(u"x"))});
  auto parser = DataGroup::make<QatarDG13Parser>(input);
  ASSERT_TRUE(parser.ok());
  const auto& qatar = *parser.value();
  EXPECT_EQ(qatar.numberOfFields, 4);
  EXPECT_EQ(qatar.version, 1);
  EXPECT_EQ(qatar.datagroupType, DataGroupId::Unknown);
  const std::string nameText = "\u0645\u062D\u0645\u062F";
  const std::string addressText = "\u0627\u0644\u062F\u0648\u062D\u0629";
  EXPECT_EQ(qatar.arabicName, nameText);
  EXPECT_EQ(qatar.arabicAddress, addressText);
  EXPECT_FALSE(qatar.arabicNationality);
  EXPECT_EQ(qatar.content, "Number Of Fields: 4\nVersion: 1\nFU_NAME_AR\tName:: " + nameText + "\naddress_ar\tAddr:: " +
                               addressText + "\nOTHER\tOther:: x\n");
  EXPECT_EQ(qatar.arabicNameText(), nameText);
  EXPECT_EQ(qatar.contentText(), qatar.content);
}

TEST(QatarDG13ParserTest, HeaderOnlyInputHasNoRecords) {
  // The first byte is the field count and the second the version, and both are dumped even when no
  // record follows.
  auto parser = DataGroup::make<QatarDG13Parser>({0x02, 0x05});
  ASSERT_TRUE(parser.ok());
  EXPECT_EQ(parser.value()->content, "Number Of Fields: 2\nVersion: 5\n");
  EXPECT_FALSE(parser.value()->arabicName);
}

TEST(QatarDG13ParserTest, InvalidValueSkipsOnlyThatRecord) {
  // In little-endian order these bytes are U+D800, which has no meaning without a low surrogate.
  // The record is left out of the dump too, yet its length still leads the parser to the next
  // record.
  const Bytes unpaired = {0x00, 0xD8};  // a lone high surrogate
  const Bytes input = concat({{0x02, 0x01}, qatarRecord("FU_NAME_AR", u"Name", unpaired),
                              qatarRecord("NATIONA_AR", u"Nat", utf16le(u"\u0642"))});
  auto parser = DataGroup::make<QatarDG13Parser>(input);
  ASSERT_TRUE(parser.ok());
  EXPECT_FALSE(parser.value()->arabicName);
  EXPECT_EQ(parser.value()->arabicNationality, "\u0642");
  EXPECT_EQ(parser.value()->content, "Number Of Fields: 2\nVersion: 1\nNATIONA_AR\tNat:: \u0642\n");
}

TEST(QatarDG13ParserTest, NameAreaWithoutSeparatorHasAnEmptyName) {
  Bytes area = utf16le(u"Caption");
  // The two bytes in front of the caption are not followed by 20 00, so they count neither as a
  // name nor as part of the caption. The splitter takes the area as hex text.
  area.insert(area.begin(), {'A', 'B'});
  const auto split = QatarDG13Parser::splitNameArea(hexUpper(area));
  EXPECT_EQ(split.name, "");
  EXPECT_EQ(split.caption, "Caption");
}

TEST(QatarDG13ParserTest, RecordsThatDoNotFitEndTheParse) {
  Bytes cut = qatarRecord("FU_NAME_AR", u"Name", utf16le(u"abc"));
  // The record still declares six value bytes but only five remain. The other tail, at 40 bytes,
  // cannot even fill the 70-byte name area.
  cut.resize(cut.size() - 1);
  Bytes shortRecord(40, 0x41);
  for (const auto& tail : {cut, shortRecord}) {
    auto parser = DataGroup::make<QatarDG13Parser>(concat({{0x01, 0x01}, tail}));
    ASSERT_TRUE(parser.ok());
    EXPECT_FALSE(parser.value()->arabicName);
    EXPECT_EQ(parser.value()->content, "Number Of Fields: 1\nVersion: 1\n");
  }
}

TEST(QatarDG13ParserTest, VersionByteReadAsLengthCanFailConstruction) {
  // The version goes through the base class as an outer length, and 0x80 is not a decodable length
  // form. Versions up to 0x7F pass as short lengths.
  auto parser = DataGroup::make<QatarDG13Parser>({0x01, 0x80, 0x00});
  ASSERT_FALSE(parser.ok());
  EXPECT_EQ(parser.error().kind, ChipReaderErrorKind::undecodableLength);
}

TEST(LebanonDG13ParserTest, DumpsTagListAndBuildsTheArabicName) {
  const Bytes input = tlv({0x6D}, concat({tlv({0x5C}, {0x9F, 0x0E, 0x9F, 0x0F, 0x9F, 0x1D}),
                                          tlv({0x9F, 0x0E}, textBytes("\u0633\u0627\u0645\u064A")),
                                          tlv({0x9F, 0x0F}, textBytes("\u062D\u062F\u0627\u062F")),
                                          tlv({0x9F, 0x1D}, textBytes("\u0646\u0628\u064A\u0644"))}));
  auto parser = DataGroup::make<LebanonDG13Parser>(input);
  ASSERT_TRUE(parser.ok());
  const auto& lebanon = *parser.value();
  // The parts are joined in the order 9F0E, 9F1D, 9F0F, which is not the order in which they are
  // stored.
  EXPECT_EQ(lebanon.arabicName, "\u0633\u0627\u0645\u064A \u0646\u0628\u064A\u0644 \u062D\u062F\u0627\u062F");
  EXPECT_EQ(lebanon.content,
            "TAG: 005C\nAvailable TAGS: \n9F0E\n9F0F\n9F1D\n"
            "TAG: 9F0E: Value: \u0633\u0627\u0645\u064A\nTAG: 9F0F: Value: \u062D\u062F\u0627\u062F\n"
            "TAG: 9F1D: Value: \u0646\u0628\u064A\u0644\n");
}

TEST(LebanonDG13ParserTest, MissingFirstNameAndInvalidText) {
  // The tag list has five bytes, so splitting it into pairs leaves a single 9F. The 9F0E element
  // is present, but its text is not valid UTF-8.
  auto parser = DataGroup::make<LebanonDG13Parser>(tlv(
      {0x6D}, concat({tlv({0x5C}, {0x9F, 0x0F, 0x9F, 0x1D, 0x9F}), tlv({0x9F, 0x0F}, textBytes("L")),
                      tlv({0x9F, 0x1D}, textBytes("F")), tlv({0x9F, 0x0E}, {0xC3, 0x28})})));
  ASSERT_TRUE(parser.ok());
  // The space after the absent first part is kept, so the name begins with a blank.
  EXPECT_EQ(parser.value()->arabicName, " F L");
  EXPECT_FALSE(parser.value()->arabicFirstName);
  EXPECT_NE(parser.value()->content.find("9F\nTAG: 9F0F"), std::string::npos) << "short last group of the tag list";
  EXPECT_NE(parser.value()->content.find("TAG: 9F0E: Value: \n"), std::string::npos);
}

TEST(LebanonDG13ParserTest, TagListAloneFails) {
  // At least one element has to follow the tag list, since the parser reads another tag right
  // after it.
  auto parser = DataGroup::make<LebanonDG13Parser>(tlv({0x6D}, tlv({0x5C}, {0x9F, 0x0E})));
  ASSERT_FALSE(parser.ok());
  EXPECT_EQ(parser.error().kind, ChipReaderErrorKind::invalidTag);
}

}  // namespace
}  // namespace ardenlume
