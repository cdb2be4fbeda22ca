/*
 * Holds the fields read optically from a document, answers country questions about them and takes
 * over the data of the back side. The constructors with arguments delegate to the default one, so
 * creating a result that way is logged too.
 */
#include "ardenlume/optical_result.hpp"

#include "logging/log.hpp"
#include "public/text_case.hpp"

namespace ardenlume {

OpticalResult::OpticalResult() { Log::info("OpticalResult initialized."); }

OpticalResult::OpticalResult(std::string type, std::string number, Date birth, Date expiry, platform::ImagePtr face)
    : OpticalResult() {
  documentType = std::move(type);
  documentNumber = std::move(number);
  dateOfBirth = birth;
  dateOfExpiry = expiry;
  faceImage = std::move(face);
}

OpticalResult::OpticalResult(std::string uniqueID, platform::ImagePtr face) : OpticalResult() {
  explicitUniqueID = std::move(uniqueID);
  faceImage = std::move(face);
}

// The classified country is tried first; the issuing state decides only when that one is absent or
// not French.
bool OpticalResult::isFrench() const {
  if (classificationCountry && text::upper(*classificationCountry) == "FRA") return true;
  return DocumentResultType::isFrench();
}

bool OpticalResult::isEID() const {
  const bool country = (classificationCountry && text::upper(*classificationCountry) == "ARE") ||
                       (issuingState && text::upper(*issuingState) == "ARE") || isFrench();
  // Besides an Emirati or French origin, the number and both dates must be present.
  return country && documentNumber && dateOfBirth && dateOfExpiry;
}

std::optional<std::string> OpticalResult::uniqueID() const {
  // Only presence counts, so even an empty explicit ID takes precedence over the derived one.
  if (explicitUniqueID) return explicitUniqueID;
  return sharedUniqueID();
}

void OpticalResult::setBackResult(const OpticalResult& back) {
  documentBackImage = back.documentBackImage;
  // Tested before issuingState is overwritten below, so the state already held here decides. A
  // Qatari result keeps its own identity fields and takes only the passport data from the back.
  if (isQatar()) {
    passportNumber = back.passportNumber;
    passportExpiry = back.passportExpiry;
    return;
  }
  // These are plain assignments: a field absent from the back becomes absent here as well. The
  // face image is not among them and stays.
  documentType = back.documentType;
  surname = back.surname;
  givenNames = back.givenNames;
  documentNumber = back.documentNumber;
  issuingState = back.issuingState;
  nationality = back.nationality;
  dateOfBirth = back.dateOfBirth;
  gender = back.gender;
  dateOfExpiry = back.dateOfExpiry;
  personalNumber = back.personalNumber;
}

}  // namespace ardenlume
