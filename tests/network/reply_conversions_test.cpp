// Reply models and their conversion into results.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "network/get_key_response.hpp"
#include "network/id_card_scanner_api_manager.hpp"
#include "network/nfc_scanner_api_manager.hpp"
#include "network/orv_matcher_api_manager.hpp"
#include "network/passport_scanner_api_manager.hpp"
#include "network/reply_values.hpp"
#include "platform/date_format.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

// Tests pick a different size for each picture, so that checking a width later tells which one
// ended up in a field.
platform::ImagePtr solid(int width, int height, std::uint8_t shade) {
  return std::make_shared<const platform::Image>(
      width, height, 3, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), shade));
}

// The encoder returns an optional, which is dereferenced directly here; a picture of one shade
// with a positive size is expected to encode.
std::string imageText(int width = 16, int height = 12) { return *platform::jpegBase64(solid(width, height, 120)); }

// Turns the JSON into text and decodes that, so each test passes through the same parsing as a
// server reply. It is meant for replies that decode; tests of decoding errors call decodeReply
// themselves.
template <typename Reply>
Reply decoded(const nlohmann::json& json) {
  auto result = decodeReply<Reply>(json.dump());
  EXPECT_TRUE(result.isSuccess()) << json.dump();
  return result.value();
}

// Gives a missing date a readable text, so a failed comparison prints "absent" and no empty
// optional is dereferenced. The time of day is included to show that dates land on midnight.
std::string day(const std::optional<Date>& date) {
  return date ? platform::formatDate(*date, "yyyy-MM-dd HH:mm:ss") : "absent";
}

// The whole text must be a number: "1e-3" gives 0.001 and a leading plus is accepted, but a space
// on either side or a decimal comma gives no value instead of a partly read number.
TEST(NumberFromTextTest, WholeTextMustBeADecimalNumberWithAPoint) {
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"0.5", 0.5}, {"1e-3", 0.001}, {"-2", -2.0}, {"+0.25", 0.25}, {"0,5", std::nullopt},
      {" 0.5", std::nullopt}, {"0.5 ", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}, {"--1", std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(numberFromText(text), expected) << '"' << text << '"';
  EXPECT_EQ(numberFromText(std::nullopt), std::nullopt);
}

TEST(ImageFromTextTest, OnlyStrictBase64OfImageBytesGivesAnImage) {
  const auto text = imageText();
  EXPECT_TRUE(imageFromText(text));
  EXPECT_FALSE(imageFromText(std::nullopt));
  EXPECT_FALSE(imageFromText(std::string("not base64!")));
  // The text is valid apart from the line feed put in after 40 characters, so the line feed alone
  // causes the refusal.
  EXPECT_FALSE(imageFromText(text.substr(0, 40) + "\n" + text.substr(40))) << "line breaks are not tolerated";
  // This passes the Base64 step and fails at the image step, which covers the second way to get no
  // image.
  EXPECT_FALSE(imageFromText(platform::base64Encode({1, 2, 3, 4, 5, 6}))) << "bytes that are no image";
}

// This reply type accepts Status in any letter case and needs no images. The classified country
// fills both the classification and the issuing state, since the reply has no issuing state of its
// own.
TEST(IDClassifyResponseTest, StatusTrueInAnyCaseConvertsEvenWithoutImages) {
  auto reply = decoded<IDClassifyResponse>(
      {{"Status", "TRUE"}, {"ClassificationCountry", "QAT"}, {"ClassificationScore", "0.8"}, {"ForgeryScore", "0.1"}});
  auto result = reply.opticalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->documentType, "ID");
  EXPECT_EQ(result->classificationCountry, "QAT");
  EXPECT_EQ(result->issuingState, "QAT");
  // The classification score is passed on as text, whereas the forgery score below becomes a
  // number.
  EXPECT_EQ(result->classificationScore, "0.8");
  EXPECT_FALSE(result->faceImage);
  EXPECT_FALSE(result->documentImage);
  // The forgery result exists although only one of its scores was sent; the score that was not
  // sent stays absent.
  ASSERT_TRUE(result->forgeryResult);
  EXPECT_EQ(result->forgeryResult->forgeryScore, 0.1);
  EXPECT_FALSE(result->forgeryResult->recaptureScore);

  EXPECT_FALSE(decoded<IDClassifyResponse>({{"Status", "false"}}).opticalResult());
  EXPECT_FALSE(decoded<IDClassifyResponse>(nlohmann::json::object()).opticalResult());
}

// The answer has three states: home document, foreign, or not known. Null, an empty text and
// "UNKNOWN" give no answer. The whole text is compared, so "qatari" counts as foreign although it
// begins with "qatar".
TEST(IDClassifyResponseTest, ForeignDocumentByClassifiedCountry) {
  const std::vector<std::pair<nlohmann::json, std::optional<bool>>> cases = {
      {"qat", false}, {"QATAR", false}, {"Qatar", false}, {"UNKNOWN", std::nullopt}, {"", std::nullopt},
      {nullptr, std::nullopt}, {"FRA", true}, {"qatari", true}};
  for (const auto& [country, expected] : cases) {
    EXPECT_EQ(decoded<IDClassifyResponse>({{"ClassificationCountry", country}}).isForeignDocument(), expected)
        << country.dump();
  }
}

// A complete front-side reply, built anew on each call so that a test can change fields without
// affecting the others. Its dates are written day first, and the face (16 wide) and document (40
// wide) differ in size.
nlohmann::json qatarFront() {
  return {{"Status", "true"},          {"DocumentCode", "ID"},         {"QID", "28463400123"},
          {"Name", "ANNA ERIKSSON"},   {"DateOfBirth", "12/08/1974"},  {"DateOfExpiry", "15/04/2032"},
          {"IssuingState", "QAT"},     {"Nationality", "SWE"},         {"Face", imageText()},
          {"Document", imageText(40, 25)}, {"ClassificationScore", "0.9"}, {"RecaptureScore", "0.3"}};
}

TEST(QIDDetailResponseTest, FullFrontReplyConverts) {
  auto result = decoded<QIDDetailResponse>(qatarFront()).opticalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->documentType, "ID");
  EXPECT_EQ(result->documentNumber, "28463400123");
  EXPECT_EQ(result->fullName, "ANNA ERIKSSON");
  EXPECT_EQ(result->issuingState, "QAT");
  EXPECT_EQ(result->nationality, "SWE");
  // Shows the day-first reading: "12/08/1974" is 12 August, while month-first would give 8
  // December.
  EXPECT_EQ(day(result->dateOfBirth), "1974-08-12 00:00:00");
  EXPECT_EQ(day(result->dateOfExpiry), "2032-04-15 00:00:00");
  ASSERT_TRUE(result->documentImage);
  EXPECT_EQ(result->documentImage->width(), 40);
  EXPECT_EQ(result->forgeryResult->recaptureScore, 0.3);
}

// One required field is spoiled at a time in an otherwise good reply, so each row proves that its
// field alone leads to refusal. Status must be exactly "true" here, unlike in the classification
// reply, and a Face that is present but cannot be decoded is as bad as a missing one.
TEST(QIDDetailResponseTest, RefusedWithoutExactStatusNumberOrImages) {
  for (const auto& [key, value] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"Status", "TRUE"}, {"QID", nullptr}, {"Face", "%%%"}, {"Document", nullptr}}) {
    auto json = qatarFront();
    json[key] = value;
    EXPECT_FALSE(decoded<QIDDetailResponse>(json).opticalResult()) << key;
  }
}

// Dates written with dashes do not fit the slash pattern. The result is still produced, with those
// dates absent, because they are not among the fields that cause a refusal.
TEST(QIDDetailResponseTest, UnreadableDatesStayAbsent) {
  auto json = qatarFront();
  json["DateOfExpiry"] = "31-12-2030";
  json["DateOfBirth"] = "12-08-1974";
  auto result = decoded<QIDDetailResponse>(json).opticalResult();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->dateOfExpiry) << "never a made-up expiry";
  EXPECT_FALSE(result->dateOfBirth);
  // A missing date ends up the same way as an unreadable one. A missing document code becomes an
  // empty text here, whereas the MRZ reply leaves the type absent.
  json.erase("DateOfExpiry");
  json.erase("DocumentCode");
  result = decoded<QIDDetailResponse>(json).opticalResult();
  EXPECT_FALSE(result->dateOfExpiry);
  EXPECT_EQ(result->documentType, "");
}

// The issuing state is set to QATAR whatever the server sends, which is why the reply carries FRA.
// The expiry date is taken as that of the passport, and the picture goes into the back image, not
// the front one.
TEST(QIDDetailBackResponseTest, BackSideIsAlwaysQatarAndTheFaceIsOptional) {
  auto reply = decoded<QIDDetailBackResponse>({{"Status", "true"},
                                               {"PassportNumber", "L898902C3"},
                                               {"DateOfExpiry", "15/04/2032"},
                                               {"Document", imageText(30, 20)},
                                               {"IssuingState", "FRA"}});
  // The reply sends no document code, so this value comes from the model itself.
  EXPECT_EQ(reply.documentCode, "ID");
  auto result = reply.opticalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->documentType, "ID");
  EXPECT_EQ(result->issuingState, "QATAR");
  EXPECT_EQ(result->passportNumber, "L898902C3");
  EXPECT_EQ(day(result->passportExpiry), "2032-04-15 00:00:00");
  EXPECT_FALSE(result->faceImage);
  EXPECT_TRUE(result->documentBackImage);
  EXPECT_FALSE(result->documentImage);
  EXPECT_FALSE(result->forgeryResult);

  // The two refusals differ: first a Status in the wrong letter case despite a usable picture,
  // then a correct Status without the document picture.
  EXPECT_FALSE(decoded<QIDDetailBackResponse>({{"Status", "True"}, {"Document", imageText()}}).opticalResult());
  EXPECT_FALSE(decoded<QIDDetailBackResponse>({{"Status", "true"}}).opticalResult());
}

TEST(IDCardScannerAPIManagerTest, SubmittedImageFillsAMissingSideImageAndRefusalsReadAsDocumentErrors) {
  IDCardScannerAPIManager manager;
  // It is 8 wide and the server's picture is 30 wide, so the width check below tells which one was
  // kept.
  const auto submitted = solid(8, 8, 1);
  // The back reply always carries its document image, so the submitted one is kept aside.
  auto back = manager.backOpticalResult(
      ArdenlumeNetworkResult<QIDDetailBackResponse>::success(
          decoded<QIDDetailBackResponse>({{"Status", "true"}, {"Document", imageText(30, 20)}})),
      submitted);
  ASSERT_TRUE(back.isSuccess());
  EXPECT_EQ(back.value()->documentBackImage->width(), 30);

  // Status is "true", but the number and both images are missing, so the conversion yields no
  // result. The manager reports that as a document error with code -4; the submitted picture does
  // not make up for it.
  auto refused = manager.frontOpticalResult(
      ArdenlumeNetworkResult<QIDDetailResponse>::success(decoded<QIDDetailResponse>({{"Status", "true"}})), submitted);
  ASSERT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.error().localizedDescription(), "Error while reading the provided document");
  EXPECT_EQ(refused.error().errorCode(), -4);

  auto failed = manager.frontOpticalResult(
      ArdenlumeNetworkResult<QIDDetailResponse>::failure(ArdenlumeError::timeOut()), submitted);
  EXPECT_EQ(failed.error().kind(), ArdenlumeError::Case::timeOut) << "failures pass through unchanged";
}

// A complete passport reply that the tests below patch. Dates are written year first, the MRZ is
// already split into two lines of 44 characters, and "Done Parsing MRZ" is the message with which
// the passport manager takes the reply's own values.
nlohmann::json passportReply() {
  return {{"Status", "true"},
          {"Message", "Done Parsing MRZ"},
          {"DocumentCode", "P"},
          {"DocumentNo", "L898902C3"},
          {"GivenNames", "ANNA MARIA"},
          {"Surname", "ERIKSSON"},
          {"Sex", "F"},
          {"DateOfBirth", "1990-07-15"},
          {"DateOfExpiry", "2031-01-02"},
          {"IssuingStateCode", "UTO"},
          {"NationalityCode", "UTO"},
          {"PersonalNo", "ZE184226B"},
          {"OptField1", "ZE184226B"},
          {"OptField2", "X"},
          {"Face", imageText()},
          {"MRZ", std::string(44, 'A') + "\n" + std::string(44, 'B')},
          {"ClassificationScore", "0.97"},
          {"ClassificationCountry", "UTO"},
          {"Document", imageText(50, 35)},
          {"isEPass", "true"},
          {"ForgeryScore", "0.02"},
          {"ArabicName", "آنا"}};
}

TEST(MRZDetailResponseTest, PassportReplyConvertsEveryField) {
  auto result = decoded<MRZDetailResponse>(passportReply()).opticalResult();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->documentType, "P");
  EXPECT_EQ(result->documentNumber, "L898902C3");
  // The full name is the given names, one space and the surname, in that order.
  EXPECT_EQ(result->fullName, "ANNA MARIA ERIKSSON");
  EXPECT_EQ(result->gender, "F");
  EXPECT_EQ(day(result->dateOfBirth), "1990-07-15 00:00:00");
  EXPECT_EQ(day(result->dateOfExpiry), "2031-01-02 00:00:00");
  EXPECT_EQ(result->issuingState, "UTO");
  EXPECT_EQ(result->personalNumber, "ZE184226B");
  EXPECT_EQ(result->optionalField1, "ZE184226B");
  EXPECT_EQ(result->optionalField2, "X");
  EXPECT_TRUE(result->isEPassport);
  EXPECT_EQ(result->ararbicName, "آنا");
  EXPECT_EQ(result->mrz, std::string(44, 'A') + "\n" + std::string(44, 'B'));
  ASSERT_TRUE(result->documentImage);
  // A width of 50 identifies the Document picture; the Face picture is 16 wide. With document code
  // "P" it goes into the front image and the back image stays empty.
  EXPECT_EQ(result->documentImage->width(), 50);
  EXPECT_FALSE(result->documentBackImage);
  EXPECT_EQ(result->forgeryResult->forgeryScore, 0.02);
}

// The document code selects the date pattern and the side that receives the picture. The same JSON
// object is changed step by step, so the six-digit dates set first are still there for the card
// and the visa.
TEST(MRZDetailResponseTest, DatePatternFollowsTheDocumentKind) {
  auto json = passportReply();
  json["DateOfBirth"] = "900715";
  json["DateOfExpiry"] = "310102";
  auto passport = decoded<MRZDetailResponse>(json).opticalResult();
  EXPECT_FALSE(passport->dateOfBirth) << "six digits are not a passport date";
  EXPECT_FALSE(passport->dateOfExpiry);

  // With code "ID" the same texts are read as two digits each for year, month and day: "900715"
  // becomes 1990-07-15 and "310102" becomes 2031-01-02. The picture moves to the back image.
  json["DocumentCode"] = "ID";
  auto card = decoded<MRZDetailResponse>(json).opticalResult();
  EXPECT_EQ(day(card->dateOfBirth), "1990-07-15 00:00:00");
  EXPECT_EQ(day(card->dateOfExpiry), "2031-01-02 00:00:00");
  EXPECT_FALSE(card->documentImage);
  EXPECT_TRUE(card->documentBackImage);

  // A code that is neither "P" nor "ID" gets no picture on either side, although the reply
  // contains one.
  json["DocumentCode"] = "V";
  auto visa = decoded<MRZDetailResponse>(json).opticalResult();
  EXPECT_FALSE(visa->documentImage);
  EXPECT_FALSE(visa->documentBackImage);
}

// Status is the only field this conversion insists on, and its letter case counts. Most missing
// values stay absent, but the MRZ becomes an empty text, the electronic flag false, and the
// forgery result an object without scores.
TEST(MRZDetailResponseTest, StatusAloneConvertsWithEverythingElseAbsent) {
  auto result = decoded<MRZDetailResponse>({{"Status", "true"}}).opticalResult();
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->documentType);
  EXPECT_FALSE(result->fullName);
  EXPECT_FALSE(result->dateOfBirth);
  EXPECT_FALSE(result->dateOfExpiry);
  EXPECT_FALSE(result->isEPassport);
  EXPECT_EQ(result->mrz, "");
  ASSERT_TRUE(result->forgeryResult);
  EXPECT_FALSE(result->forgeryResult->forgeryScore);
  EXPECT_FALSE(decoded<MRZDetailResponse>({{"Status", "True"}}).opticalResult()) << "letter case matters";
}

TEST(MRZDetailResponseTest, NamesMrzLayoutAndElectronicFlag) {
  struct Case {
    // Fields to overwrite in the full passport reply before it is decoded.
    nlohmann::json patch;
    std::function<void(const OpticalResult&)> check;
  };
  // A missing name part leaves no stray space. An MRZ of exactly 88 characters without a line
  // break is split after 44, while one of 89 is left alone. The electronic flag needs "true" in
  // lower case, so "True" reads as false.
  const std::vector<Case> cases = {
      {{{"Surname", nullptr}}, [](const auto& r) { EXPECT_EQ(r.fullName, "ANNA MARIA"); }},
      {{{"GivenNames", nullptr}}, [](const auto& r) { EXPECT_EQ(r.fullName, "ERIKSSON"); }},
      {{{"isEPass", "True"}}, [](const auto& r) { EXPECT_FALSE(r.isEPassport); }},
      {{{"MRZ", std::string(88, 'C')}},
       [](const auto& r) { EXPECT_EQ(r.mrz, std::string(44, 'C') + "\n" + std::string(44, 'C')); }},
      {{{"MRZ", std::string(89, 'C')}}, [](const auto& r) { EXPECT_EQ(r.mrz, std::string(89, 'C')); }},
  };
  for (const auto& c : cases) {
    auto json = passportReply();
    // Overwrites whole fields and keeps a null as an explicit null, so those rows test a field
    // sent as null and not one that is missing.
    json.update(c.patch);
    auto result = decoded<MRZDetailResponse>(json).opticalResult();
    ASSERT_TRUE(result) << c.patch.dump();
    c.check(*result);
  }
}

TEST(PassportScannerAPIManagerTest, SubmittedPageReplacesTheServerImage) {
  PassportScannerAPIManager manager;
  const auto page = solid(9, 7, 3);
  auto result = manager.makeOpticalResult(
      ArdenlumeNetworkResult<MRZDetailResponse>::success(decoded<MRZDetailResponse>(passportReply())), page);
  ASSERT_TRUE(result.isSuccess());
  // Compares pointers: the result must hold the very picture that was submitted, not a decoded
  // copy of the server's 50-wide one.
  EXPECT_EQ(result.value()->documentImage, page);
  EXPECT_EQ(day(result.value()->dateOfBirth), "1990-07-15 00:00:00");
}

// A message other than the finished one means the document number and dates cannot be taken from
// the reply. They come from the manager's mrzScanResult, and without one the call fails.
TEST(PassportScannerAPIManagerTest, UnfinishedParsingNeedsTheEarlierResult) {
  auto json = passportReply();
  json["Message"] = "MRZ partially parsed";
  const auto reply = ArdenlumeNetworkResult<MRZDetailResponse>::success(decoded<MRZDetailResponse>(json));

  // This manager has no earlier result, so the reply is refused even though its Status is "true"
  // and its fields are filled.
  PassportScannerAPIManager first;
  auto refused = first.makeOpticalResult(reply, solid(4, 4, 0));
  ASSERT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.error().kind(), ArdenlumeError::Case::errorReadingDocument);

  PassportScannerAPIManager second;
  // The earlier result deliberately has no expiry date. The reply does have one, 2031-01-02, so
  // the check below shows that the two sources are not mixed for these fields.
  second.mrzScanResult = std::make_shared<OpticalResult>();
  second.mrzScanResult->documentNumber = "EARLIER1";
  second.mrzScanResult->dateOfBirth = platform::parseDate("1980-01-01", "yyyy-MM-dd");
  auto fallback = second.makeOpticalResult(reply, solid(4, 4, 0));
  ASSERT_TRUE(fallback.isSuccess());
  EXPECT_EQ(fallback.value()->documentNumber, "EARLIER1");
  EXPECT_EQ(day(fallback.value()->dateOfBirth), "1980-01-01 00:00:00");
  EXPECT_FALSE(fallback.value()->dateOfExpiry) << "taken over even when the earlier result lacks it";
  // Fields outside the number and the dates still come from the new reply.
  EXPECT_EQ(fallback.value()->fullName, "ANNA MARIA ERIKSSON");

  // Uses the manager that does hold an earlier result: a false Status is an error all the same, so
  // the fallback covers unfinished parsing only.
  auto status = passportReply();
  status["Status"] = "false";
  EXPECT_EQ(second.makeOpticalResult(ArdenlumeNetworkResult<MRZDetailResponse>::success(
                                         decoded<MRZDetailResponse>(status)),
                                     nullptr)
                .error()
                .kind(),
            ArdenlumeError::Case::errorReadingDocument);
}

// Status plays no part in decoding the face picture. The callback gets a null picture on any
// trouble tested here, but only a failed request leaves a log line.
TEST(NFCScannerAPIManagerTest, DecodedImageIgnoresStatusAndFailuresAreLogged) {
  NFCScannerAPIManager manager;
  platform::ImagePtr image;
  manager.faceImageResult(ArdenlumeNetworkResult<J2KimageResponse>::success(
                              decoded<J2KimageResponse>({{"Status", "false"}, {"Image", imageText(6, 5)}})),
                          [&](platform::ImagePtr i) { image = std::move(i); });
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 6);

  // Opened after the successful call and kept through both failing ones, so the final comparison
  // covers everything the two of them logged.
  testing::LogCapture log(LogLevel::verbose);
  bool called = false;
  // The request itself succeeded and just its picture text is unusable. The caller receives null
  // and nothing is logged about it.
  manager.faceImageResult(
      ArdenlumeNetworkResult<J2KimageResponse>::success(decoded<J2KimageResponse>({{"Image", "@@@"}})),
      [&](platform::ImagePtr i) {
        called = true;
        EXPECT_FALSE(i);
      });
  EXPECT_TRUE(called);
  EXPECT_FALSE(log.contains("J2000"));

  manager.faceImageResult(ArdenlumeNetworkResult<J2KimageResponse>::failure(
                              ArdenlumeError::networkFailed(NetworkFailureReason::networkError(TextError::make("down")))),
                          [&](platform::ImagePtr i) { EXPECT_FALSE(i); });
  // Comparing the complete list proves that the failure wrote exactly one message and that the
  // undecodable picture before it wrote none.
  EXPECT_EQ(log.messages(), std::vector<std::string>{"J2000 decoding error reason: Network Error: down"});
}

// A reply without fields still gives a result. The score falls back to -1, which lies outside the
// scores a real match is shown with, and the compliance flags are absent rather than false, so
// "not reported" can be told from "failed".
TEST(OrvMatcherICAOResponseTest, EmptyReplyGivesANotLiveResultWithoutFlags) {
  auto result = decoded<OrvMatcherICAOResponse>(nlohmann::json::object()).biometricResult();
  ASSERT_TRUE(result);
  EXPECT_FLOAT_EQ(result->matchScore, -1.0f);
  EXPECT_FALSE(result->isLive);
  EXPECT_FALSE(result->eyeDistanceCompliance);
  EXPECT_FALSE(result->headPositionCompliance);
  EXPECT_FALSE(result->enrollmentImage);
  EXPECT_FALSE(result->capturedImage);
}

TEST(OrvMatcherICAOResponseTest, FullReplyMapsEveryFieldOneToOne) {
  // The ten flags alternate between true and false, so a mapping that swaps two neighbours is
  // noticed. The pictures are 7 and 8 wide to keep the enrolment image and the frame apart.
  auto result = decoded<OrvMatcherICAOResponse>({{"Result", 0.73},
                                                 {"Status", "TRUE"},
                                                 {"EnrollStatus", "True"},
                                                 {"EnrollMessage", "Enrolled"},
                                                 {"EnrollmentImage", imageText(7, 7)},
                                                 {"Frame", imageText(8, 8)},
                                                 {"Eye_Distance_Compliant", true},
                                                 {"Open_Eyes_Compliant", false},
                                                 {"Eyes_Wear_Compliant", true},
                                                 {"Face_Clear_Compliance", false},
                                                 {"Frontal_Pose", true},
                                                 {"Sufficiant_Light_Compliant", false},
                                                 {"Uniform_Light_Compliant", true},
                                                 {"Blur_Compliant", false},
                                                 {"Mouth_Closed_Compliance", true},
                                                 {"HeadPositionCompliance", false}})
                    .biometricResult();
  // The score is a float, so it is compared with 0.73f within float rounding.
  EXPECT_FLOAT_EQ(result->matchScore, 0.73f);
  EXPECT_TRUE(result->isLive);
  EXPECT_EQ(result->enrollmentMessage, "Enrolled");
  ASSERT_TRUE(result->enrollmentImage);
  EXPECT_EQ(result->enrollmentImage->width(), 7);
  ASSERT_TRUE(result->capturedImage);
  EXPECT_EQ(result->capturedImage->width(), 8);
  // Listed in the order in which the fields appear in the JSON above, which has to match the
  // expected list below.
  const std::vector<std::optional<bool>> flags = {
      result->eyeDistanceCompliance, result->openEyesCompliance,        result->eyesWearCompliance,
      result->faceClearCompliance,   result->frontalPoseCompliance,     result->sufficientLightCompliance,
      result->uniformLightCompliance, result->blurCompliance,           result->mouthClosedCompliance,
      result->headPositionCompliance};
  const std::vector<std::optional<bool>> expected = {true, false, true, false, true, false, true, false, true, false};
  EXPECT_EQ(flags, expected);
}

// The picture itself is decodable in both rounds, so it is the enrolment status, "false" or null,
// that keeps it out of the result.
TEST(OrvMatcherICAOResponseTest, EnrolmentImageNeedsATrueEnrolStatus) {
  for (const nlohmann::json& status : {nlohmann::json("false"), nlohmann::json(nullptr)}) {
    auto result = decoded<OrvMatcherICAOResponse>({{"EnrollStatus", status}, {"EnrollmentImage", imageText()}})
                      .biometricResult();
    EXPECT_FALSE(result->enrollmentImage) << status.dump();
  }
}

// A number too large for a double makes the whole text invalid, even in a field the model does not
// read or deep inside a nested list. The last row fails later: 1e300 fits a double, but a float
// ends near 3.4e38, so the error names the number.
TEST(ReplyDecodingTest, NumbersBeyondRangeFailTheReplyWhereverTheyStand) {
  const std::string prefix = "Network Error: Response could not be decoded because of error:\n";
  const std::pair<std::string, std::string> cases[] = {
      {R"({"Result":1e999,"Status":"true"})", "The given data was not valid JSON."},
      {R"({"Status":"true","NotRead":-1e999})", "The given data was not valid JSON."},
      {R"({"Status":"true","Nested":[{"x":1E400}]})", "The given data was not valid JSON."},
      {R"({"Result":1e300,"Status":"true"})", "Parsed JSON number <1e+300> does not fit in Float."},
  };
  for (const auto& [body, problem] : cases) {
    auto match = decodeReply<OrvMatcherICAOResponse>(body);
    ASSERT_FALSE(match.isSuccess()) << body;
    EXPECT_EQ(match.error().localizedDescription(), prefix + problem) << body;
  }
  // The same rule holds for the key reply, so a good Status and Key do not rescue it.
  auto key = decodeReply<GetKeyResponse>(R"({"Status":"true","Key":"K","Result":1e999})");
  ASSERT_FALSE(key.isSuccess());
  EXPECT_EQ(key.error().localizedDescription(), prefix + "The given data was not valid JSON.");
}

// A score sent as text is not converted. The reply fails as a whole, and the error names the field
// and both types.
TEST(OrvMatcherICAOResponseTest, ScoreAsTextFailsTheWholeReply) {
  auto result = decodeReply<OrvMatcherICAOResponse>(R"({"Result":"0.9","Status":"true"})");
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error().localizedDescription(),
            "Network Error: Response could not be decoded because of error:\nExpected to decode Float for key "
            "\"Result\" but found string instead.");
  OrvMatcherAPIManager manager;
  // The manager passes a decoding failure on with its kind unchanged, while an empty but decoded
  // reply below counts as success.
  EXPECT_EQ(manager.mapMatchResult(result).error().kind(), ArdenlumeError::Case::networkFailed);
  EXPECT_TRUE(manager.mapMatchResult(ArdenlumeNetworkResult<OrvMatcherICAOResponse>::success({})).isSuccess());
}

}  // namespace
}  // namespace ardenlume
