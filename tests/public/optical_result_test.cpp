/*
 * Covers the rules by which scan results derive an identifier, recognise countries, encode images
 * and merge the back of a card into its front. Most tests fill public fields directly and then
 * call one method, because the derived values are worked out from whatever the fields hold at that
 * moment. The identifier rules are run on optical and electronic results alike through their
 * common base. The merge tests show that the front's issuing state decides which fields the back
 * may overwrite.
 */
#include "ardenlume/optical_result.hpp"

#include <gtest/gtest.h>

#include "ardenlume/electronic_result.hpp"
#include "network/value_helpers.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

// The parsed date is dereferenced unchecked, so pass only valid yyyy-MM-dd text.
Date day(const char* text) { return *dateFromString(std::string(text), "yyyy-MM-dd"); }

// Three channels of value 200; the default size gives 4 * 3 * 3 = 36 bytes.
platform::ImagePtr solidImage(int width = 4, int height = 3) {
  return std::make_shared<const platform::Image>(width, height, 3, std::vector<std::uint8_t>(width * height * 3, 200));
}

TEST(OpticalResultTest, FreshResultIsEmptyAndLogsOnce) {
  // Must exist before the first result, since the line is logged during construction, and at info
  // level so that it passes the threshold.
  testing::LogCapture capture(LogLevel::info);
  OpticalResult result;
  EXPECT_FALSE(result.documentType || result.documentNumber || result.dateOfBirth || result.faceImage);
  EXPECT_FALSE(result.isEPassport);
  EXPECT_FALSE(result.isEID());
  EXPECT_FALSE(result.uniqueID());
  EXPECT_FALSE(result.faceImageB64() || result.documentImageB64() || result.documentBackImageB64());
  EXPECT_EQ(capture.count("OpticalResult initialized."), 1);
  OpticalResult host("P", "L898902C3", day("1974-08-12"), day("2012-04-15"), solidImage());
  OpticalResult named("holder-7", solidImage());
  // One line from each of the three constructors, so none of them logs twice by delegating to
  // another.
  EXPECT_EQ(capture.count("OpticalResult initialized."), 3);
}

struct UniqueIdCase {
  const char* name;
  std::optional<std::string> type, number, state, optional1;
  bool birth, expiry;
  std::optional<std::string> expected;
};

TEST(OpticalResultTest, UniqueIdRules) {
  // The usual form is type, number, birth and expiry, with dates as yyMMdd: 1974-08-12 becomes
  // 740812. Qatar needs no type and leaves the dates out of the text, yet a missing expiry still
  // gives no identifier. Kuwait puts optionalField1 in place of the document number and does not
  // fall back to the number when it is absent.
  const std::vector<UniqueIdCase> cases = {
      {"passport", "P", "L898902C3", "UTO", std::nullopt, true, true, "P_L898902C3_740812_120415"},
      {"qatarAnyCase", std::nullopt, "28463400123", "Qatar", std::nullopt, true, true, "QID_28463400123"},
      {"qatarCode", "ID", "28463400123", "qat", std::nullopt, true, true, "QID_28463400123"},
      {"qatarMissingDate", "ID", "28463400123", "QATAR", std::nullopt, true, false, std::nullopt},
      {"kuwaitUsesOptionalField", "ID", "123", "kwt", "KW999", true, true, "ID_KW999_740812_120415"},
      {"kuwaitWithoutOptionalField", "ID", "123", "KWT", std::nullopt, true, true, std::nullopt},
      {"noTypeNotQatari", std::nullopt, "123", "UTO", std::nullopt, true, true, std::nullopt},
      {"noBirthDate", "P", "123", "UTO", std::nullopt, false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpticalResult optical;
    ElectronicResult electronic;
    // The casts give both pointers one type, which the braced list needs for its deduction.
    for (DocumentResultType* r : {static_cast<DocumentResultType*>(&optical), static_cast<DocumentResultType*>(&electronic)}) {
      r->documentType = c.type;
      r->documentNumber = c.number;
      r->issuingState = c.state;
      r->optionalField1 = c.optional1;
      if (c.birth) r->dateOfBirth = day("1974-08-12");
      if (c.expiry) r->dateOfExpiry = day("2012-04-15");
      EXPECT_EQ(r->uniqueID(), c.expected);
    }
  }
}

// Without the explicit text these fields would give "QID_1"; an empty identifier counts as set and
// must not trigger the derivation.
TEST(OpticalResultTest, ExplicitIdentifierWinsEvenWhenEmpty) {
  OpticalResult result("", solidImage());
  result.issuingState = "QAT";
  result.documentNumber = "1";
  result.dateOfBirth = day("1974-08-12");
  result.dateOfExpiry = day("2012-04-15");
  EXPECT_EQ(result.uniqueID(), "");
}

TEST(OpticalResultTest, IsEidNeedsCountryAndData) {
  OpticalResult r;
  r.classificationCountry = "are";
  // Empty but present: the check asks whether a number exists, not whether it has characters.
  r.documentNumber = "";
  r.dateOfBirth = day("1980-01-01");
  r.dateOfExpiry = day("2030-01-01");
  EXPECT_TRUE(r.isEID());
  r.dateOfBirth.reset();
  EXPECT_FALSE(r.isEID());
  r.dateOfBirth = day("1980-01-01");
  r.classificationCountry.reset();
  r.issuingState = "fra";
  EXPECT_TRUE(r.isEID());
  // The classified country is now one that does not qualify, so the issuing state alone has to
  // carry the answer.
  r.issuingState = "ARE";
  r.classificationCountry = "QAT";
  EXPECT_TRUE(r.isEID());
}

// Both calls are on the same object and differ in static type only. The optical version accepts
// the classified country, while the base version goes by the issuing state DEU. Turning this into
// virtual dispatch would change the second answer.
TEST(OpticalResultTest, FrenchTestDependsOnWhoAsks) {
  OpticalResult r;
  r.classificationCountry = "FRA";
  r.issuingState = "DEU";
  EXPECT_TRUE(r.isFrench());
  EXPECT_FALSE(static_cast<const DocumentResultType&>(r).isFrench());
}

TEST(OpticalResultTest, Base64GettersEncodeJpegOrGiveEmptyText) {
  OpticalResult r;
  r.faceImage = solidImage();
  // A default-made image is present but has no pixels, so it gives empty text, whereas a missing
  // image gives no value at all.
  r.documentImage = std::make_shared<const platform::Image>();
  auto face = r.faceImageB64();
  ASSERT_TRUE(face);
  auto bytes = platform::base64Decode(*face);
  ASSERT_TRUE(bytes);
  // FF D8 is the marker that opens every JPEG stream.
  EXPECT_EQ((*bytes)[0], 0xFF);
  EXPECT_EQ((*bytes)[1], 0xD8);
  EXPECT_EQ(r.documentImageB64(), "") << "an image the encoder cannot encode";
  EXPECT_FALSE(r.documentBackImageB64());
}

TEST(OpticalResultTest, SetBackResultForQatariFrontTakesOnlyPassportFields) {
  OpticalResult front;
  front.issuingState = "QAT";
  front.surname = "FRONT";
  OpticalResult back;
  back.issuingState = "XXX";
  back.surname = "BACK";
  back.documentType = "ID";
  back.documentBackImage = solidImage();
  back.passportNumber = "P123";
  back.passportExpiry = day("2030-01-01");
  front.setBackResult(back);
  // Compares the shared pointers, so the front must hold the very same image and not a copy.
  EXPECT_EQ(front.documentBackImage, back.documentBackImage);
  EXPECT_EQ(front.passportNumber, "P123");
  EXPECT_EQ(front.passportExpiry, back.passportExpiry);
  EXPECT_EQ(front.surname, "FRONT");
  EXPECT_EQ(front.issuingState, "QAT");
  EXPECT_FALSE(front.documentType);
}

// For a front that is not Qatari, identity fields are overwritten even when the back has no value,
// so the surname "FRONT" is lost. The full name, face image, forgery result and passport number
// stay with the front.
TEST(OpticalResultTest, SetBackResultForOtherFrontsReplacesIdentityFields) {
  OpticalResult front;
  front.issuingState = "ARE";
  front.surname = "FRONT";
  front.fullName = "Full Name";
  front.faceImage = solidImage();
  front.forgeryResult = std::make_shared<ForgeryResults>();
  front.passportNumber = "KEEP";
  OpticalResult back;
  back.issuingState = "ARE-BACK";
  back.documentBackImage = solidImage(2, 2);
  back.passportNumber = "IGNORED";
  front.setBackResult(back);
  EXPECT_FALSE(front.surname) << "replaced even by an absent value";
  EXPECT_EQ(front.issuingState, "ARE-BACK");
  EXPECT_EQ(front.fullName, "Full Name");
  EXPECT_TRUE(front.faceImage);
  EXPECT_TRUE(front.forgeryResult);
  EXPECT_EQ(front.passportNumber, "KEEP");
  EXPECT_EQ(front.documentBackImage, back.documentBackImage);
  EXPECT_EQ(back.issuingState, "ARE-BACK") << "the back is not changed";
}

}  // namespace
}  // namespace ardenlume
