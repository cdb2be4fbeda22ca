/*
 * Checks the reading cursor shared by the data groups, the table that picks a group type from a
 * file's first byte, and several concrete groups. Construction consumes the outer tag and length
 * and leaves pos at the first body byte; from there readNextTag and readNextLength return a value
 * and move pos forward, or return an error. The later tests go through DataGroupParser::parse,
 * which selects the type and constructs it in one call. Digests are taken over the complete file,
 * not the body.
 */
#include "passport/data_group.hpp"

#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "passport/data_group_parser.hpp"
#include "passport/reader_data_groups.hpp"

namespace ardenlume {
namespace {

using testing::concat;
using testing::textBytes;
using testing::tlv;

// A group with no parse of its own, to drive the cursor directly.
class RawGroup final : public DataGroup {
 public:
  using DataGroup::DataGroup;
};

// Reports a failed construction without stopping the test and returns null, so callers assert on
// the pointer before they use it.
std::shared_ptr<RawGroup> rawGroup(Bytes bytes) {
  auto group = DataGroup::make<RawGroup>(std::move(bytes));
  EXPECT_TRUE(group.ok());
  return group.ok() ? group.value() : nullptr;
}

TEST(DataGroupTest, ConstructionKeepsBodyAfterOuterTagAndLengthIgnoringDeclaredLength) {
  // The declared length is 2 but three bytes follow, and all three end up in the body. pos counts
  // from the start of the whole file, so it is 2 and not 0.
  auto group = rawGroup({0x6F, 0x02, 0xAA, 0xBB, 0xCC});
  ASSERT_TRUE(group);
  EXPECT_EQ(group->body, (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(group->pos, 2u);
  EXPECT_EQ(group->datagroupType, DataGroupId::Unknown);
  EXPECT_TRUE(group->content.empty());
}

TEST(DataGroupTest, ReadNextTagReadsOneOrTwoBytesByTheLowFourBits) {
  struct Case {
    Bytes after;
    int tag;
    std::size_t consumed;
  };
  // A low half of F means a second byte belongs to the tag: 0x5F takes 0x0E and gives 0x5F0E,
  // while 0x5C stands alone. By this rule 0x6F inside a body takes two bytes, although
  // construction reads an outer 0x6F as one.
  for (const auto& c : std::vector<Case>{{{0x6F, 0x01}, 0x6F01, 2},
                                         {{0x5C}, 0x5C, 1},
                                         {{0x5F, 0x0E}, 0x5F0E, 2},
                                         {{0x9F, 0x1D}, 0x9F1D, 2},
                                         {{0x1F, 0x20}, 0x1F20, 2}}) {
    // The outer 70 00 is only there to be consumed by construction, which puts the cursor on the
    // bytes under test.
    auto group = rawGroup(concat({{0x70, 0x00}, c.after}));
    ASSERT_TRUE(group);
    auto tag = group->readNextTag();
    ASSERT_TRUE(tag.ok());
    EXPECT_EQ(*tag, c.tag);
    EXPECT_EQ(group->pos, 2 + c.consumed);
  }
}

TEST(DataGroupTest, ReadNextTagFailsAtTheEndAndOnAMissingSecondByte) {
  // The first input has nothing left to read; the second ends after a byte that requires another
  // one.
  for (const auto& bytes : std::vector<Bytes>{{0x70, 0x00}, {0x70, 0x00, 0x5F}}) {
    auto group = rawGroup(bytes);
    ASSERT_TRUE(group);
    auto tag = group->readNextTag();
    ASSERT_FALSE(tag.ok());
    EXPECT_EQ(tag.error().kind, ChipReaderErrorKind::invalidTag);
  }
}

TEST(DataGroupTest, ReadNextLengthReadsShortAnd81And82Forms) {
  struct Case {
    Bytes field;
    int length;
    std::size_t consumed;
  };
  // Values up to 127 are their own length. 0x81 is followed by one length byte and 0x82 by two,
  // high byte first, so 82 01 00 is 256 and moves the cursor by three.
  for (const auto& c : std::vector<Case>{{{0x05}, 5, 1}, {{0x7F}, 127, 1}, {{0x81, 0x80}, 128, 2},
                                         {{0x82, 0x01, 0x00}, 256, 3}}) {
    auto group = rawGroup(concat({{0x70, 0x00}, c.field}));
    ASSERT_TRUE(group);
    auto length = group->readNextLength();
    ASSERT_TRUE(length.ok());
    EXPECT_EQ(*length, c.length);
    EXPECT_EQ(group->pos, 2 + c.consumed);
  }
}

TEST(DataGroupTest, UndecodableOrCutShortLengthsFailWithoutReadingPastTheEnd) {
  // The first three fields start with a form that is not supported, the next two end before their
  // length bytes are complete, and the last is empty. They share one error kind, so a caller
  // cannot tell them apart.
  for (const auto& field : std::vector<Bytes>{{0x80}, {0x83, 1, 2, 3}, {0xFF}, {0x81}, {0x82, 0x01}, {}}) {
    auto group = rawGroup(concat({{0x70, 0x00}, field}));
    ASSERT_TRUE(group);
    auto length = group->readNextLength();
    ASSERT_FALSE(length.ok());
    EXPECT_EQ(length.error().kind, ChipReaderErrorKind::undecodableLength);
  }
}

TEST(DataGroupTest, TooShortOrBadOuterLengthFailsConstruction) {
  // A file needs a tag and a complete length before it can become a group; the same length rules
  // apply here as inside the body.
  for (const auto& bytes : std::vector<Bytes>{{}, {0x6B}, {0x6B, 0x83, 0, 0, 1}, {0x6B, 0x82, 0x01}}) {
    auto group = DataGroup::make<RawGroup>(bytes);
    ASSERT_FALSE(group.ok());
    EXPECT_EQ(group.error().kind, ChipReaderErrorKind::undecodableLength);
  }
}

TEST(DataGroupTest, DigestCoversTheWholeBytesForExactNamesOnly) {
  auto group = rawGroup(textBytes("abc"));  // 'a' is the outer tag, 'b' (0x62) its length
  ASSERT_TRUE(group);
  // The three letters are a standard SHA test message, so the expected values confirm that the tag
  // and length bytes are hashed too. The declared length, 98, exceeds the single byte left and
  // does not matter.
  EXPECT_EQ(hexUpper(group->digest("SHA256")), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
  EXPECT_EQ(hexUpper(group->digest("SHA1")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  EXPECT_EQ(group->digest("SHA224").size(), 28u);
  EXPECT_EQ(group->digest("SHA384").size(), 48u);
  EXPECT_EQ(group->digest("SHA512").size(), 64u);
  // Names are matched with regard to case, and an unknown one gives an empty result, not an error.
  // Callers have to treat an empty digest as no digest.
  EXPECT_TRUE(group->digest("sha256").empty());
  EXPECT_TRUE(group->digest("MD5").empty());
}

TEST(DataGroupParserTest, TableMapsFirstBytesToTypesAndNames) {
  struct Row {
    std::uint8_t tag;
    DataGroupId id;
    std::string name;
  };
  // The tags do not rise with the group numbers: DG2 is 0x75 and DG4 is 0x76. The table's names
  // for COM and SOD also differ from those returned by name(), which gives "COM" and "SOD".
  for (const auto& row : std::vector<Row>{{0x60, DataGroupId::COM, "Common"},
                                          {0x61, DataGroupId::DG1, "DG1"},
                                          {0x75, DataGroupId::DG2, "DG2"},
                                          {0x63, DataGroupId::DG3, "DG3"},
                                          {0x76, DataGroupId::DG4, "DG4"},
                                          {0x67, DataGroupId::DG7, "DG7"},
                                          {0x6B, DataGroupId::DG11, "DG11"},
                                          {0x6C, DataGroupId::DG12, "DG12"},
                                          {0x6D, DataGroupId::DG13, "DG13"},
                                          {0x6E, DataGroupId::DG14, "DG14"},
                                          {0x6F, DataGroupId::DG15, "DG15"},
                                          {0x70, DataGroupId::DG16, "DG16"},
                                          {0x77, DataGroupId::SOD, "SecurityData"}}) {
    EXPECT_EQ(DataGroupParser::idFor(row.tag), row.id) << row.name;
    EXPECT_EQ(DataGroupParser::nameFor(row.id), row.name);
    EXPECT_TRUE(DataGroupParser::classFor(row.tag).ok()) << row.name;
  }
  auto unknown = DataGroupParser::classFor(0x42);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().kind, ChipReaderErrorKind::unknownTag);
}

TEST(DataGroupParserTest, NotImplementedRowsKeepTheirBytes) {
  // DG3 has a row in the table but no decoding of its content, so the parse succeeds and data
  // holds the complete file, outer tag and length included.
  auto group = DataGroupParser::parse({0x63, 0x02, 0x01, 0x02});
  ASSERT_TRUE(group.ok());
  EXPECT_EQ(group.value()->data, (Bytes{0x63, 0x02, 0x01, 0x02}));
  EXPECT_TRUE(group.value()->content.empty());
}

TEST(DataGroupIdTest, NamesAndRawValues) {
  EXPECT_EQ(name(DataGroupId::COM), "COM");
  EXPECT_EQ(name(DataGroupId::DG1), "DG1");
  EXPECT_EQ(name(DataGroupId::DG16), "DG16");
  EXPECT_EQ(name(DataGroupId::SOD), "SOD");
  EXPECT_EQ(name(DataGroupId::Unknown), "Unknown");
  EXPECT_EQ(dataGroupIdFromRaw(14), DataGroupId::DG14);
  // A raw value outside the known groups gives an empty optional and is not mapped to Unknown.
  EXPECT_FALSE(dataGroupIdFromRaw(19));
}

TEST(ReaderDataGroupsTest, DG1SplitsEachMrzFormatIntoElements) {
  struct Case {
    std::string mrz, code, state, number, birth, expiry, sex, nationality, name, optional;
  };
  // The three texts have 88, 90 and 72 characters, and each length has its own field positions.
  // The name follows the issuing state in the first and third but fills the last 30 characters of
  // the second. Check digits are dropped, so L898902C36 yields L898902C3, while filler characters
  // stay in the values.
  const std::vector<Case> cases = {
      {"P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<L898902C36UTO7408122F1204159ZE184226B<<<<<10",
       "P<", "UTO", "L898902C3", "740812", "120415", "F", "UTO", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<",
       "ZE184226B<<<<<"},
      {"I<UTOD231458907<<<<<<<<<<<<<<<7408122F1204159UTO<<<<<<<<<<<6ERIKSSON<<ANNA<MARIA<<<<<<<<<<",
       "I<", "UTO", "D23145890", "740812", "120415", "F", "UTO", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<",
       "<<<<<<<<<<<<<<<"},
      {"I<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<D231458907UTO7408122F1204159<<<<<<<6", "I<", "UTO", "D23145890",
       "740812", "120415", "F", "UTO", "ERIKSSON<<ANNA<MARIA<<<<<<<<<<<", "<<<<<<<"},
  };
  for (const auto& c : cases) {
    auto group = DataGroupParser::parse(tlv({0x61}, tlv({0x5F, 0x1F}, textBytes(c.mrz))));
    ASSERT_TRUE(group.ok()) << c.mrz;
    auto dg1 = std::dynamic_pointer_cast<DataGroup1>(group.value());
    ASSERT_TRUE(dg1);
    EXPECT_EQ(dg1->datagroupType, DataGroupId::DG1);
    // The undivided text stays available under its own tag beside the fields cut from it.
    EXPECT_EQ(dg1->elements.at("5F1F"), c.mrz);
    EXPECT_EQ(dg1->elements.at("5F03"), c.code);
    EXPECT_EQ(dg1->elements.at("5F28"), c.state);
    EXPECT_EQ(dg1->elements.at("5A"), c.number);
    EXPECT_EQ(dg1->elements.at("5F57"), c.birth);
    EXPECT_EQ(dg1->elements.at("59"), c.expiry);
    EXPECT_EQ(dg1->elements.at("5F35"), c.sex);
    EXPECT_EQ(dg1->elements.at("5F2C"), c.nationality);
    EXPECT_EQ(dg1->elements.at("5B"), c.name);
    EXPECT_EQ(dg1->elements.at("53"), c.optional);
  }
}

TEST(ReaderDataGroupsTest, DG7KeepsTheSignatureImageAndDG2ToleratesUnknownTemplates) {
  // The small integer element in front of the image has to be stepped over before the image tag is
  // reached.
  auto dg7 = DataGroupParser::parse(tlv({0x67}, concat({{0x02, 0x01, 0x01}, tlv({0x5F, 0x43}, {0xFF, 0xD8, 0x01})})));
  ASSERT_TRUE(dg7.ok());
  EXPECT_EQ(std::dynamic_pointer_cast<DataGroup7>(dg7.value())->imageData, (Bytes{0xFF, 0xD8, 0x01}));

  // The template holds only an integer and no image, which leaves the image empty without failing
  // the parse.
  auto dg2 = DataGroupParser::parse(tlv({0x75}, tlv({0x7F, 0x61}, {0x02, 0x01, 0x01})));
  ASSERT_TRUE(dg2.ok());
  EXPECT_TRUE(std::dynamic_pointer_cast<DataGroup2>(dg2.value())->imageData.empty());
}

TEST(ReaderDataGroupsTest, MalformedSecurityObjectFailsTheRead) {
  // The content is well-formed DER, a sequence holding the integer 0, but not a signed-data
  // structure. The failure therefore comes from what it contains and not from a broken length.
  auto sod = DataGroupParser::parse(tlv({0x77}, {0x30, 0x03, 0x02, 0x01, 0x00}));
  ASSERT_FALSE(sod.ok());
  EXPECT_EQ(sod.error().kind, ChipReaderErrorKind::invalidResponse);
}

}  // namespace
}  // namespace ardenlume
