/*
 * Decodes the machine-readable zone reply that passports and other documents share, and builds the
 * optical result from it. The reply is first copied field by field as text; dates, images and the
 * zone's line layout are converted only when a result is asked for. The document code then decides
 * the date pattern and which image slot the page fills.
 */
#include "network/mrz_detail_response.hpp"

#include "network/reply_values.hpp"
#include "network/value_helpers.hpp"

namespace ardenlume {

MRZDetailResponse MRZDetailResponse::decode(const ReplyReader& reply) {
  // Assigned by member name, so unlike a positional initializer this does not depend on the
  // declaration order.
  MRZDetailResponse r;
  r.status = reply.text("Status");
  r.message = reply.text("Message");
  r.documentCode = reply.text("DocumentCode");
  r.documentNo = reply.text("DocumentNo");
  r.givenNames = reply.text("GivenNames");
  r.surname = reply.text("Surname");
  r.sex = reply.text("Sex");
  r.dateOfBirth = reply.text("DateOfBirth");
  r.dateOfExpiry = reply.text("DateOfExpiry");
  r.issuingStateCode = reply.text("IssuingStateCode");
  r.nationalityCode = reply.text("NationalityCode");
  r.personalNo = reply.text("PersonalNo");
  r.optionalData = reply.text("OptField1");
  r.optionalData2 = reply.text("OptField2");
  r.face = reply.text("Face");
  r.mrz = reply.text("MRZ");
  r.classificationScore = reply.text("ClassificationScore");
  r.classificationCountry = reply.text("ClassificationCountry");
  r.document = reply.text("Document");
  r.isEDoc = reply.text("isEPass");
  r.forgeryScore = reply.text("ForgeryScore");
  r.counterForgeryScore = reply.text("CounterForgeryScore");
  r.recaptureScore = reply.text("RecaptureScore");
  r.arabicName = reply.text("ArabicName");
  return r;
}

std::shared_ptr<OpticalResult> MRZDetailResponse::opticalResult() const {
  // An absent status compares unequal too, and so does "True", since letter case counts here.
  if (status != "true") return nullptr;
  auto result = std::make_shared<OpticalResult>();
  result->documentType = documentCode;
  result->documentNumber = documentNo;
  result->givenNames = givenNames;
  result->surname = surname;
  // The space is added only when both parts are present: "JOHN" and "DOE" give "JOHN DOE", while a
  // surname alone gives "DOE". With neither, the full name stays unset.
  if (givenNames && surname) {
    result->fullName = *givenNames + " " + *surname;
  } else if (givenNames || surname) {
    result->fullName = givenNames ? givenNames : surname;
  }
  result->gender = sex;

  // A result without a code counts as undefined; it then takes the short date pattern and gets no
  // page image.
  const auto kind = result->documentCode().value_or(DocumentCode::undefined);
  // 1 May 2030 is read from "2030-05-01" for a passport and from "300501" for anything else.
  const std::string pattern = kind == DocumentCode::passport ? "yyyy-MM-dd" : "yyMMdd";
  // A missing or unreadable date stays absent: a made-up date would be a wrong result.
  result->dateOfBirth = dateFromString(dateOfBirth, pattern);
  result->dateOfExpiry = dateFromString(dateOfExpiry, pattern);

  result->issuingState = issuingStateCode;
  result->nationality = nationalityCode;
  result->faceImage = imageFromText(face);
  // An identity card carries its machine-readable zone on the back, so its page fills the back
  // image and leaves the front one unset.
  if (kind == DocumentCode::passport) {
    result->documentImage = imageFromText(document);
  } else if (kind == DocumentCode::id) {
    result->documentBackImage = imageFromText(document);
  }
  result->classificationScore = classificationScore;
  result->classificationCountry = classificationCountry;
  result->personalNumber = personalNo;
  result->optionalField1 = optionalData;
  result->optionalField2 = optionalData2;
  // An absent value gives false, not unknown.
  result->isEPassport = isEDoc == "true";
  result->ararbicName = arabicName;
  result->mrz = mrzLineLayout(mrz.value_or(""));
  result->forgeryResult = forgeryResults();
  return result;
}

std::shared_ptr<ForgeryResults> MRZDetailResponse::forgeryResults() const {
  return forgeryScores(forgeryScore, counterForgeryScore, recaptureScore);
}

}  // namespace ardenlume
