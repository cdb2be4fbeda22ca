/*
 * Reads the back-side reply in two steps: decode copies the text fields, and opticalResult checks
 * them, decodes the images and builds the result. A mistyped field throws in decode, so
 * opticalResult is then never reached.
 */
#include "network/qid_detail_back_response.hpp"

#include "network/reply_values.hpp"
#include "network/value_helpers.hpp"

namespace ardenlume {

QIDDetailBackResponse QIDDetailBackResponse::decode(const ReplyReader& reply) {
  QIDDetailBackResponse response;
  response.status = reply.text("Status");
  response.message = reply.text("Message");
  response.image = reply.text("Image");
  response.passportNumber = reply.text("PassportNumber");
  response.dateOfExpiry = reply.text("DateOfExpiry");
  response.face = reply.text("Face");
  response.document = reply.text("Document");
  return response;
}

std::shared_ptr<OpticalResult> QIDDetailBackResponse::opticalResult() const {
  if (status != "true") return nullptr;
  // This image decides whether there is a result at all; the face further down may come back null
  // and the result is still returned.
  auto documentImage = imageFromText(document);
  if (!documentImage) return nullptr;
  auto result = std::make_shared<OpticalResult>();
  result->documentType = documentCode;
  result->issuingState = "QATAR";
  result->passportNumber = passportNumber;
  result->passportExpiry = dateFromString(dateOfExpiry, "dd/MM/yyyy");
  result->faceImage = imageFromText(face);
  result->documentBackImage = std::move(documentImage);
  return result;
}

}  // namespace ardenlume
