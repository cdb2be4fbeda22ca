/*
 * Turns the front-side reply into a result in two steps: decode copies texts without judging them,
 * and opticalResult applies the acceptance rules and converts dates, images and scores.
 */
#include "network/qid_detail_response.hpp"

#include "network/reply_values.hpp"
#include "network/value_helpers.hpp"

namespace ardenlume {

QIDDetailResponse QIDDetailResponse::decode(const ReplyReader& reply) {
  // Values are matched to members by position, so this order must follow the declaration order.
  // Every member has the same type, and a swapped pair would compile and mix up the fields
  // unnoticed.
  return {reply.text("Status"),       reply.text("Message"),     reply.text("DocumentCode"),
          reply.text("QID"),          reply.text("Name"),        reply.text("DateOfBirth"),
          reply.text("DateOfExpiry"), reply.text("IssuingState"), reply.text("Nationality"),
          reply.text("Face"),         reply.text("ClassificationScore"), reply.text("Document"),
          reply.text("ForgeryScore"), reply.text("CounterForgeryScore"), reply.text("RecaptureScore")};
}

std::shared_ptr<OpticalResult> QIDDetailResponse::opticalResult() const {
  // An absent status compares unequal to "true" and is refused too. The QID need only be present;
  // its content is not checked.
  if (status != "true" || !qID) return nullptr;
  auto faceImage = imageFromText(face);
  if (!faceImage) return nullptr;
  auto documentImage = imageFromText(document);
  if (!documentImage) return nullptr;
  auto result = std::make_shared<OpticalResult>();
  result->documentType = documentCode.value_or("");
  result->issuingState = issuingStateCode;
  result->fullName = name;
  result->nationality = nationality;
  result->classificationScore = classificationScore;
  result->documentNumber = qID;
  // A missing or unreadable date stays absent: a made-up date would be a wrong result.
  result->dateOfExpiry = dateFromString(dateOfExpiry, "dd/MM/yyyy");
  result->dateOfBirth = dateFromString(dateOfBirth, "dd/MM/yyyy");
  result->faceImage = std::move(faceImage);
  result->documentImage = std::move(documentImage);
  // Always an object, even when all three scores are absent or unreadable.
  result->forgeryResult = forgeryScores(forgeryScore, counterForgeryScore, recaptureScore);
  return result;
}

}  // namespace ardenlume
