/*
 * Feeds hand-built DG11 and DG12 files to their parsers and compares the typed fields, the text
 * dump and the errors. The tests nest a tag list and elements inside an outer tag, then construct
 * the group through DataGroup::make, which returns either the parsed group or a reader error. The
 * dump in content is compared character by character where the whole layout matters, and the same
 * text is expected in the log.
 */
#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "support/log_capture.hpp"
#include "passport/data_group_11.hpp"
#include "passport/data_group_12.hpp"

namespace ardenlume {
namespace {

using testing::concat;
using testing::textBytes;
using testing::tlv;

// Encodes as 5C 04 5F 0E 5F 2B. The DG11 tests put it first in the body, even when the elements
// after it have other tags, so parsing follows the elements present and not the list.
const Bytes kTagList = tlv({0x5C}, {0x5F, 0x0E, 0x5F, 0x2B});

TEST(DataGroup11Test, StoresFieldsAndFramesTheDump) {
  testing::LogCapture log;
  const std::string name = "ERIKSSON<<ANNA<MARIA";
  auto dg11 = DataGroup::make<DataGroup11>(
      tlv({0x6B}, concat({kTagList, tlv({0x5F, 0x0E}, textBytes(name)), tlv({0x5F, 0x2B}, textBytes("19740812"))})));
  ASSERT_TRUE(dg11.ok());
  const auto& group = *dg11.value();
  EXPECT_EQ(group.datagroupType, DataGroupId::DG11);
  EXPECT_EQ(group.fullName, name);
  EXPECT_EQ(group.dateOfBirth, "19740812");
  EXPECT_FALSE(group.placeOfBirth);
  // The opening "TAG: DG11" has no line break, so the first element runs on directly after it;
  // only the closing one ends its line.
  const std::string dump = "TAG: DG11TAG: 5F0E: " + name + "\nTAG: 5F2B: 19740812\nTAG: DG11\n";
  EXPECT_EQ(group.content, dump);
  EXPECT_EQ(log.count("Available contents: " + dump), 1);
}

TEST(DataGroup11Test, EveryTagGoesToItsFieldAndUnknownTagsAreOnlyDumped) {
  struct Field {
    Bytes tag;
    // A pointer to member lets one loop check that each tag fills its own field.
    std::optional<std::string> DataGroup11::*member;
  };
  const std::vector<Field> fields = {
      {{0x5F, 0x0E}, &DataGroup11::fullName},        {{0x5F, 0x10}, &DataGroup11::personalNumber},
      {{0x5F, 0x2B}, &DataGroup11::dateOfBirth},     {{0x5F, 0x11}, &DataGroup11::placeOfBirth},
      {{0x5F, 0x42}, &DataGroup11::address},         {{0x5F, 0x12}, &DataGroup11::telephone},
      {{0x5F, 0x13}, &DataGroup11::profession},      {{0x5F, 0x14}, &DataGroup11::title},
      {{0x5F, 0x15}, &DataGroup11::personalSummary}, {{0x5F, 0x16}, &DataGroup11::proofOfCitizenship},
      {{0x5F, 0x17}, &DataGroup11::tdNumbers},       {{0x5F, 0x18}, &DataGroup11::custodyInfo},
  };
  for (const auto& field : fields) {
    // Each tag gets a new group, so a value left by an earlier tag cannot hide a wrong mapping.
    auto dg11 = DataGroup::make<DataGroup11>(tlv({0x6B}, concat({kTagList, tlv(field.tag, textBytes("value"))})));
    ASSERT_TRUE(dg11.ok());
    EXPECT_EQ((*dg11.value()).*field.member, "value") << hexUpper(field.tag);
  }
  // One unknown tag has two bytes and the other has one, which shows that the parser steps over
  // both forms and still reaches the closing line.
  auto other = DataGroup::make<DataGroup11>(
      tlv({0x6B}, concat({kTagList, tlv({0x5F, 0x0F}, textBytes("OTHER")), tlv({0xA0}, textBytes("x"))})));
  ASSERT_TRUE(other.ok());
  EXPECT_EQ(other.value()->content, "TAG: DG11TAG: 5F0F: OTHER\nTAG: A0: x\nTAG: DG11\n");
  EXPECT_FALSE(other.value()->fullName);
}

TEST(DataGroup11Test, InvalidUtf8IsStoredAsAbsentAndDumpedAsNil) {
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte. The tag occurs
  // twice, so the test also settles that the last element wins, even if its text cannot be
  // decoded.
  auto dg11 = DataGroup::make<DataGroup11>(tlv(
      {0x6B}, concat({kTagList, tlv({0x5F, 0x0E}, textBytes("FIRST")), tlv({0x5F, 0x0E}, {0xC3, 0x28})})));
  ASSERT_TRUE(dg11.ok());
  EXPECT_FALSE(dg11.value()->fullName) << "the later invalid element replaces the earlier value";
  EXPECT_NE(dg11.value()->content.find("TAG: 5F0E: nil\n"), std::string::npos);
}

TEST(DataGroup11Test, MalformedLayoutsFailWithTheReaderError) {
  struct Case {
    Bytes bytes;
    ChipReaderErrorKind kind;
  };
  // In order: nothing follows the tag list, so reading the next tag fails; the tag list is
  // missing; the length form 0x83 is not supported; a length of 16 has one byte behind it; the tag
  // list claims 32 bytes and has one.
  for (const auto& c : std::vector<Case>{
           {tlv({0x6B}, kTagList), ChipReaderErrorKind::invalidTag},
           {tlv({0x6B}, tlv({0x5F, 0x0E}, textBytes("A"))), ChipReaderErrorKind::invalidResponse},
           {tlv({0x6B}, concat({kTagList, {0x5F, 0x0E, 0x83, 0, 0, 1}})), ChipReaderErrorKind::undecodableLength},
           {tlv({0x6B}, concat({kTagList, {0x5F, 0x0E, 0x10, 'A'}})), ChipReaderErrorKind::invalidResponse},
           {tlv({0x6B}, {0x5C, 0x20, 0x5F}), ChipReaderErrorKind::invalidResponse},
       }) {
    auto dg11 = DataGroup::make<DataGroup11>(c.bytes);
    ASSERT_FALSE(dg11.ok()) << hexUpper(c.bytes);
    EXPECT_EQ(dg11.error().kind, c.kind) << hexUpper(c.bytes);
  }
}

TEST(DataGroup12Test, ReadsEachElementAndDumpsBytesInDecimal) {
  testing::LogCapture log;
  const Bytes front = {0xFF, 0xD8, 0x00, 0x10};
  auto dg12 = DataGroup::make<DataGroup12>(tlv(
      {0x6C}, concat({tlv({0x5C}, {0x5F, 0x19}), tlv({0x5F, 0x19}, textBytes("123")), tlv({0x5F, 0x1A}, textBytes("B")),
                      tlv({0x5F, 0x1B}, textBytes("endorsed")), tlv({0x5F, 0x1C}, textBytes("tax")),
                      tlv({0x5F, 0x1D}, front), tlv({0x5F, 0x1E}, {0x01}), tlv({0x5F, 0x55}, textBytes("20240131")),
                      tlv({0x5F, 0x56}, textBytes("SN1"))})));
  ASSERT_TRUE(dg12.ok());
  const auto& group = *dg12.value();
  EXPECT_EQ(group.datagroupType, DataGroupId::DG12);
  EXPECT_EQ(group.issuingAuthority, "123");
  EXPECT_FALSE(group.otherPersonsDetails);
  EXPECT_EQ(group.endorsementsOrObservations, "endorsed");
  EXPECT_EQ(group.taxOrExitRequirements, "tax");
  EXPECT_EQ(group.frontImage, front);
  EXPECT_EQ(group.rearImage, Bytes{0x01});
  EXPECT_EQ(group.personalizationTime, "20240131");
  EXPECT_EQ(group.personalizationDeviceSerialNr, "SN1");
  // Values are dumped as decimal byte lists whatever their meaning, so the text "123" appears as
  // [49, 50, 51]. Unlike the DG11 dump, this one has no closing tag line.
  const std::string dump =
      "TAG: DG12TAG: 5F19: [49, 50, 51]\nTAG: 5F1A: [66]\nTAG: 5F1B: [101, 110, 100, 111, 114, 115, 101, 100]\n"
      "TAG: 5F1C: [116, 97, 120]\nTAG: 5F1D: [255, 216, 0, 16]\nTAG: 5F1E: [1]\n"
      "TAG: 5F55: [50, 48, 50, 52, 48, 49, 51, 49]\nTAG: 5F56: [83, 78, 49]\n";
  EXPECT_EQ(group.content, dump);
  EXPECT_EQ(log.count("Available contents: " + dump), 1);
}

TEST(DataGroup12Test, DateOfIssueIsBcdForFourBytesAndTextOtherwise) {
  struct Case {
    Bytes value;
    std::optional<std::string> date;
  };
  // Four bytes are read as packed digits, so 20 24 01 31 gives "20240131". Other lengths are
  // decoded as UTF-8: eight characters give the same date, and the invalid pair gives none.
  for (const auto& c : std::vector<Case>{{{0x20, 0x24, 0x01, 0x31}, "20240131"},
                                         {textBytes("20240131"), "20240131"},
                                         {{0xC3, 0x28}, std::nullopt}}) {
    // An empty tag list is accepted here, but the 5C element itself is still present.
    auto dg12 = DataGroup::make<DataGroup12>(tlv({0x6C}, concat({tlv({0x5C}, {}), tlv({0x5F, 0x26}, c.value)})));
    ASSERT_TRUE(dg12.ok());
    EXPECT_EQ(dg12.value()->dateOfIssue, c.date) << hexUpper(c.value);
  }
}

}  // namespace
}  // namespace ardenlume
