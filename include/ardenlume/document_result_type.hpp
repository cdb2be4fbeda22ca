#pragma once
// What the two document results (printed page and chip) share: the holder's
// identity fields and the rules that derive a document code, an identifier
// prefix and the holder's unique identifier from them.

#include <optional>
#include <string>

#include "ardenlume/enums.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

class ARDENLUME_EXPORT DocumentResultType {
 public:
  virtual ~DocumentResultType() = default;

  std::optional<std::string> documentType;
  std::optional<std::string> documentNumber;
  std::optional<std::string> givenNames;
  std::optional<std::string> fullName;
  std::optional<std::string> surname;
  std::optional<Date> dateOfExpiry;
  std::optional<Date> dateOfBirth;
  std::optional<std::string> nationality;
  platform::ImagePtr faceImage;
  std::optional<std::string> gender;
  std::optional<std::string> issuingState;
  std::optional<std::string> optionalField1;
  std::optional<std::string> mrz;

  // Never nil: `undefined` when the type is missing, empty or unmatched.
  [[nodiscard]] std::optional<DocumentCode> documentCode() const { return documentCodeFromType(documentType); }
  // "QID_" for a Qatari document, else the type and "_"; nil without a type.
  [[nodiscard]] std::optional<std::string> userIDPrefix() const;
  // The holder's identifier towards the face-matching server.
  [[nodiscard]] virtual std::optional<std::string> uniqueID() const { return sharedUniqueID(); }
  // The chip access key built from the number and the two dates.
  [[nodiscard]] std::optional<std::string> mrzKey() const;

  // Issuing-state tests (a missing state gives false).
  [[nodiscard]] bool isQatar() const;
  [[nodiscard]] bool isUAE() const;
  [[nodiscard]] bool isFrench() const;

 protected:
  DocumentResultType() = default;
  DocumentResultType(const DocumentResultType&) = default;
  DocumentResultType& operator=(const DocumentResultType&) = default;
  [[nodiscard]] std::optional<std::string> sharedUniqueID() const;
};

}  // namespace ardenlume
