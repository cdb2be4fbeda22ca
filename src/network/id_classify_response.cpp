/*
 * Decodes the classification reply, builds an "ID" result from it and judges from the country text
 * whether the card is foreign.
 */
#include "network/id_classify_response.hpp"

#include "network/reply_values.hpp"
#include "public/text_case.hpp"

namespace ardenlume {

IDClassifyResponse IDClassifyResponse::decode(const ReplyReader& reply) {
  // Filled by position, so this order must match the member declarations; all are optional
  // strings, and a swapped pair would still compile.
  return {reply.text("Status"),         reply.text("Message"),      reply.text("ClassificationScore"),
          reply.text("ClassificationCountry"), reply.text("Document"), reply.text("Face"),
          reply.text("ForgeryScore"),   reply.text("CounterForgeryScore"), reply.text("RecaptureScore")};
}

std::shared_ptr<OpticalResult> IDClassifyResponse::opticalResult() const {
  if (!isTrueIgnoringCase(status)) return nullptr;
  auto result = std::make_shared<OpticalResult>();
  result->documentType = "ID";
  result->faceImage = imageFromText(face);
  result->classificationCountry = classificationCountry;
  result->classificationScore = classificationScore;
  result->documentImage = imageFromText(document);
  // The reply has no issuing state of its own, so the classified country serves for both.
  result->issuingState = classificationCountry;
  result->forgeryResult = forgeryScores(forgeryScore, counterForgeryScore, recaptureScore);
  return result;
}

std::optional<bool> IDClassifyResponse::isForeignDocument() const {
  if (!classificationCountry) return std::nullopt;
  const auto country = text::lower(*classificationCountry);
  if (country.empty() || country == "unknown") return std::nullopt;
  // Compared in lower case: "QAT" gives false, "IND" gives true, while "Unknown" has already
  // returned nothing.
  return !(country == "qat" || country == "qatar");
}

}  // namespace ardenlume
