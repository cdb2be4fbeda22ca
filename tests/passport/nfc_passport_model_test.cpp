/*
 * Builds small chip files from tagged bytes, stores them in a passport model and checks what the
 * model derives from them, from single values up to the exported electronic result. The store
 * helper works out the file id from the bytes and requires success, while the refusal tests call
 * storeChipFile directly with an id of their own. The model keeps a value once it has been asked
 * for, so files have to be stored before the values that depend on them are read.
 */
#include "passport/nfc_passport_model.hpp"

#include <gtest/gtest.h>

#include "chip_test_bytes.hpp"
#include "platform/date_format.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::concat;
using testing::textBytes;
using testing::tlv;

// Both 44-character lines of the machine-readable zone, joined without a break.
const std::string kIcaoMrz =
    "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<L898902C<3UTO6908061F9406236ZE184226B<<<<<14";

Bytes dg1Bytes(const std::string& mrz) { return tlv({0x61}, tlv({0x5F, 0x1F}, textBytes(mrz))); }

Bytes dg11Bytes(std::initializer_list<Bytes> elements) {
  // The tag list is left empty on purpose of brevity: the parser finds the elements that follow
  // without it.
  Bytes all = tlv({0x5C}, {});
  for (const auto& element : elements) all.insert(all.end(), element.begin(), element.end());
  return tlv({0x6B}, all);
}

// The assertion leaves only this helper when it fails, so the calling test carries on.
void store(NFCPassportModel& model, Bytes bytes) {
  // The id is taken before the bytes are moved into the call; reading them afterwards would find a
  // moved-from vector.
  const auto id = testing::fileIdOf(bytes);
  ASSERT_TRUE(storeChipFile(model, id, std::move(bytes)).ok());
}

TEST(NFCPassportModelTest, ValuesFromDG1) {
  NFCPassportModel model;
  store(model, dg1Bytes(kIcaoMrz));
  EXPECT_EQ(model.documentType(), "P");
  EXPECT_EQ(model.documentNumber(), "L898902C");
  EXPECT_EQ(model.issuingAuthority(), "UTO");
  EXPECT_EQ(model.documentExpiryDate(), "940623");
  EXPECT_EQ(model.dateOfBirth(), "690806");
  EXPECT_EQ(model.gender(), "F");
  EXPECT_EQ(model.nationality(), "UTO");
  // The name field is split at each double filler. The 19 fillers after MARIA make nine
  // separators, which leave eight empty parts and one single filler at the end.
  EXPECT_EQ(model.names(), (std::vector<std::string>{"ERIKSSON", "ANNA<MARIA", "", "", "", "", "", "", "", "", "<"}));
  EXPECT_EQ(model.lastName(), "ERIKSSON");
  EXPECT_EQ(model.firstName(), "ANNA MARIA");
  EXPECT_EQ(model.passportMRZ(), kIcaoMrz);
  // The fillers that pad the personal number field are dropped.
  EXPECT_EQ(model.personalNumber(), "ZE184226B");
  EXPECT_FALSE(model.placeOfBirth());
}

TEST(NFCPassportModelTest, FallbacksWithoutDG1) {
  NFCPassportModel model;
  // Three kinds of fallback exist: a question mark for these fields and the personal number, NOT
  // FOUND for the whole zone, and empty text for the names.
  for (const auto& text : {model.documentType(), model.documentNumber(), model.issuingAuthority(),
                           model.documentExpiryDate(), model.dateOfBirth(), model.gender(), model.nationality()}) {
    EXPECT_EQ(text, "?");
  }
  EXPECT_EQ(model.passportMRZ(), "NOT FOUND");
  EXPECT_EQ(model.personalNumber(), "?");
  EXPECT_TRUE(model.names().empty());
  EXPECT_EQ(model.lastName(), "");
  EXPECT_EQ(model.firstName(), "");
}

TEST(NFCPassportModelTest, DG11SuppliesNamesAndPersonalDetails) {
  NFCPassportModel model;
  // Without DG1 the name comes from 5F0E, split like the one in the machine-readable zone, and the
  // personal number from 5F10.
  store(model, dg11Bytes({tlv({0x5F, 0x0E}, textBytes("DOE<<JOHN<PAUL")), tlv({0x5F, 0x10}, textBytes("P-77")),
                          tlv({0x5F, 0x11}, textBytes("ZENITH")), tlv({0x5F, 0x42}, textBytes("1 MAIN ST")),
                          tlv({0x5F, 0x12}, textBytes("+1 555"))}));
  EXPECT_EQ(model.lastName(), "DOE");
  EXPECT_EQ(model.firstName(), "JOHN PAUL");
  EXPECT_EQ(model.personalNumber(), "P-77");
  EXPECT_EQ(model.placeOfBirth(), "ZENITH");
  EXPECT_EQ(model.residenceAddress(), "1 MAIN ST");
  EXPECT_EQ(model.phoneNumber(), "+1 555");
  EXPECT_EQ(model.dataGroupsAvailable, std::vector<DataGroupId>{DataGroupId::DG11});
}

TEST(NFCPassportModelTest, ValuesAreWorkedOutOnceAndKept) {
  NFCPassportModel model;
  EXPECT_EQ(model.documentNumber(), "?");
  store(model, dg1Bytes(kIcaoMrz));
  // The first question fixed the answer at the fallback, and storing DG1 afterwards does not
  // refresh it.
  EXPECT_EQ(model.documentNumber(), "?");
}

TEST(NFCPassportModelTest, StoreDataGroupListsAllButComAndSod) {
  NFCPassportModel model;
  store(model, tlv({0x60}, tlv({0x5C}, {0x61, 0x75})));
  store(model, dg1Bytes(kIcaoMrz));
  store(model, tlv({0x63}, {0x01}));
  // COM is among the three files read but is not listed as an available data group.
  EXPECT_EQ(model.dataGroupsAvailable, (std::vector<DataGroupId>{DataGroupId::DG1, DataGroupId::DG3}));
  EXPECT_EQ(model.dataGroupsRead.size(), 3u);
  EXPECT_EQ(storeChipFile(model, DataGroupId::Unknown, {0x42, 0x00}).error().kind, ChipReaderErrorKind::unknownTag);
}

// The reader says which file it read; bytes that do not open with that file's
// tag are refused rather than stored as whatever their first byte suggests.
TEST(NFCPassportModelTest, StoredBytesMustStartWithTheTagOfTheFileRead) {
  Bytes dg1OneBitOff = dg1Bytes(kIcaoMrz);
  dg1OneBitOff[0] ^= 0x01;  // 0x60, the tag of COM
  struct Case {
    DataGroupId id;
    Bytes bytes;
    ChipReaderError error;
  };
  // The stored bytes are checked against the id passed in, so a well-formed DG3-like or DG1 file
  // under the wrong id is refused too. Empty input has no first byte and is reported as nothing.
  const Case cases[] = {
      {DataGroupId::DG1, dg1OneBitOff, ChipReaderError::of(ChipReaderErrorKind::invalidTag, "DG1 must start with 61, not 60")},
      {DataGroupId::DG1, {}, ChipReaderError::of(ChipReaderErrorKind::invalidTag, "DG1 must start with 61, not nothing")},
      {DataGroupId::DG2, tlv({0x77}, {0x30, 0x00}),
       ChipReaderError::of(ChipReaderErrorKind::invalidTag, "DG2 must start with 75, not 77")},
      {DataGroupId::Unknown, dg1Bytes(kIcaoMrz),
       ChipReaderError::of(ChipReaderErrorKind::unknownTag, "Unknown is not a chip file")},
  };
  for (const auto& c : cases) {
    NFCPassportModel model;
    const auto stored = storeChipFile(model, c.id, c.bytes);
    ASSERT_FALSE(stored.ok()) << c.error.reason;
    EXPECT_EQ(stored.error(), c.error) << c.error.reason;
    // A refused file must leave no trace in either list.
    EXPECT_TRUE(model.dataGroupsRead.empty()) << c.error.reason;
    EXPECT_TRUE(model.dataGroupsAvailable.empty()) << c.error.reason;
  }
}

TEST(NFCPassportModelTest, DG13CountryParserChosenByIssuingState) {
  const Bytes lebanon = tlv({0x6D}, concat({tlv({0x5C}, {0x9F, 0x0E}), tlv({0x9F, 0x0E}, textBytes("N"))}));
  struct Case {
    std::string state;
    Bytes dg13;
    bool parsed;
  };
  const std::string td3Tail = "<<ERIKSSON<<ANNA<<<<<<<<<<<<<<<<<<<<<<<<<<<<<L898902C<3UTO6908061F9406236ZE184226B<<<<<14";
  // The state is matched without regard to case, and a state with no parser of its own gives no
  // data even for a file that parses for LBN. For QAT the bytes decide: a complete empty element
  // is enough, the broken one is not.
  for (const auto& c : std::vector<Case>{{"LBN", lebanon, true},
                                         {"lbn", lebanon, true},
                                         {"QAT", tlv({0x6D}, {0x1F, 0x80, 0x00}), false},
                                         {"QAT", tlv({0x6D}, {0x02, 0x00}), true},
                                         {"UTO", lebanon, false}}) {
    NFCPassportModel model;
    // The leading fillers of the tail are removed so that the name directly follows the state
    // code.
    const std::string mrz = "P<" + c.state + td3Tail.substr(2);
    store(model, dg1Bytes(mrz.substr(0, 88)));
    store(model, c.dg13);
    EXPECT_EQ(model.dg13ArabicData() != nullptr, c.parsed) << c.state << " " << hexUpper(c.dg13);
  }
  NFCPassportModel withoutDg13;
  EXPECT_FALSE(withoutDg13.dg13ArabicData());
}

TEST(ChipResultsTest, ElectronicResultFromDG1AndDG11) {
  testing::LogCapture log;
  NFCPassportModel model;
  store(model, dg1Bytes(kIcaoMrz));
  store(model, dg11Bytes({tlv({0x5F, 0x10}, textBytes("P-77")), tlv({0x5F, 0x13}, textBytes("PILOT")),
                          tlv({0x5F, 0x17}, textBytes("X1")), tlv({0x5F, 0x11}, textBytes("ZENITH"))}));
  // The issue date is stored as packed digits, two per byte, so 20 24 01 31 comes out as the text
  // 20240131.
  store(model, tlv({0x6C}, concat({tlv({0x5C}, {}), tlv({0x5F, 0x26}, {0x20, 0x24, 0x01, 0x31}),
                                   tlv({0x5F, 0x19}, textBytes("AUTHORITY"))})));
  auto result = model.electronicResult();
  EXPECT_EQ(result->documentNumber, "L898902C");
  EXPECT_EQ(result->documentType, "P");
  EXPECT_EQ(result->issuingState, "UTO");
  ASSERT_TRUE(result->dateOfExpiry);
  // The two-digit years 94 and 69 both resolve to the 1900s.
  EXPECT_EQ(platform::formatDate(*result->dateOfExpiry, "yyyy-MM-dd HH:mm"), "1994-06-23 00:00");
  ASSERT_TRUE(result->dateOfBirth);
  EXPECT_EQ(platform::formatDate(*result->dateOfBirth, "yyyy-MM-dd"), "1969-08-06");
  EXPECT_EQ(result->surname, "ERIKSSON");
  EXPECT_EQ(result->givenNames, "ANNA MARIA");
  // The personal number from DG11 takes precedence over ZE184226B from the machine-readable zone.
  EXPECT_EQ(result->personalNumber, "P-77");
  EXPECT_EQ(result->extraPersonalNumber, "P-77");
  EXPECT_EQ(result->extraProfession, "PILOT");
  EXPECT_EQ(result->extraTdNumbers, std::vector<std::string>{"X1"});
  EXPECT_EQ(result->extraPlaceOfBirth, std::vector<std::string>{"ZENITH"});
  EXPECT_FALSE(result->extraPermanentAddress);
  EXPECT_FALSE(result->extraFullName);
  EXPECT_EQ(result->dateOfIssue, "20240131");
  EXPECT_EQ(result->issuingAuthority, "AUTHORITY");
  // The exported zone gets a line break after character 44, which the stored one does not have.
  EXPECT_EQ(result->mrz, kIcaoMrz.substr(0, 44) + "\n" + kIcaoMrz.substr(44));
  EXPECT_FALSE(result->faceImage);
  EXPECT_FALSE(result->faces);
  EXPECT_FALSE(result->signatures);
  EXPECT_FALSE(result->dg13Contents);
  ASSERT_TRUE(result->forgeryResult);
  EXPECT_EQ(result->forgeryResult->chipCheckResult, "some");
  // Zero stands for a chip authentication whose status was left untouched; a failed one gives -1,
  // as the next test shows.
  EXPECT_EQ(result->forgeryResult->isChipAuthenticated, 0);
  EXPECT_EQ(result->forgeryResult->isActiveAuthenticated, -1);
  // With no hashes recorded the map is absent, not empty.
  EXPECT_FALSE(result->forgeryResult->hashVerifications);
  EXPECT_EQ(result->forgeryResult->mrzMatch, -1);
  EXPECT_TRUE(log.contains("Available Data Groups: [DG1, DG11, DG12]"));
}

TEST(ChipResultsTest, EmptyModelGivesFallbacks) {
  NFCPassportModel model;
  model.chipAuthenticationStatus = PassportAuthenticationStatus::failed;
  auto result = model.electronicResult();
  EXPECT_EQ(result->documentNumber, "?");
  // The fallback question mark is not a date, so the date fields stay empty instead of carrying it
  // over.
  EXPECT_FALSE(result->dateOfExpiry);
  EXPECT_FALSE(result->dateOfBirth);
  EXPECT_EQ(result->surname, "");
  EXPECT_EQ(result->personalNumber, "?");
  EXPECT_EQ(result->mrz, "NOT FOUND");
  EXPECT_FALSE(result->extraTelephone);
  EXPECT_FALSE(result->dateOfIssue);
  EXPECT_EQ(result->forgeryResult->isChipAuthenticated, -1);
}

TEST(ChipResultsTest, Dg13FieldsComeFromTheCountryParser) {
  NFCPassportModel model;
  // Only the issuing state changes to LBN. The nationality in the second line stays UTO, so the
  // parser is chosen by the issuer.
  store(model, dg1Bytes("P<LBN" + kIcaoMrz.substr(5)));
  store(model, tlv({0x6D}, concat({tlv({0x5C}, {0x9F, 0x0E}), tlv({0x9F, 0x0E}, textBytes("N"))})));
  auto result = model.electronicResult();
  EXPECT_EQ(result->arabicName, "N");
  EXPECT_EQ(result->dg13Contents, "TAG: 005C\nAvailable TAGS: \n9F0E\nTAG: 9F0E: Value: N\n");
}

TEST(ChipResultsTest, HashVerificationKeysAreDataGroupNumbers) {
  NFCPassportModel model;
  model.dataGroupHashes[DataGroupId::DG1] = {"DG1", "A", "A", true};
  model.dataGroupHashes[DataGroupId::DG14] = {"DG14", "A", "B", false};
  model.dataGroupHashes[DataGroupId::COM] = {"COM", "A", "A", true};
  // COM has no data group number and appears under key 0, so it cannot collide with DG1.
  EXPECT_EQ(model.hashVerifications(), (std::map<int, bool>{{0, true}, {1, true}, {14, false}}));
  EXPECT_EQ(model.forgeryResults()->hashVerifications, model.hashVerifications());
}

}  // namespace
}  // namespace ardenlume
