#pragma once

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/document_result_type.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/forgery_results.hpp"

namespace ardenlume {

// A document read from its printed side.
class ARDENLUME_EXPORT OpticalResult final : public DocumentResultType {
 public:
  // Every field empty; logs "OpticalResult initialized.".
  OpticalResult();
  OpticalResult(std::string documentType, std::string documentNumber, Date dateOfBirth, Date dateOfExpiry,
                platform::ImagePtr faceImage);
  // A reference document named by the host's own identifier.
  OpticalResult(std::string uniqueID, platform::ImagePtr faceImage);

  std::optional<std::string> explicitUniqueID;  // internal: set by the identifier initialiser
  platform::ImagePtr documentImage;
  platform::ImagePtr documentBackImage;
  std::optional<std::string> classificationScore;
  std::optional<std::string> personalNumber;
  std::optional<std::string> optionalField2;
  bool isEPassport = false;
  std::optional<std::string> passportNumber;
  std::optional<Date> passportExpiry;
  std::optional<std::string> classificationCountry;
  std::shared_ptr<ForgeryResults> forgeryResult;  // internal: the server's optical scores
  std::optional<std::string> ararbicName;

  // An Emirati or French document carrying number and both dates.
  [[nodiscard]] bool isEID() const;
  // Looks at the classification country first, then the issuing state. (The
  // shared test of DocumentResultType looks at the issuing state only.)
  [[nodiscard]] bool isFrench() const;
  [[nodiscard]] std::optional<std::string> faceImageB64() const { return platform::jpegBase64(faceImage); }
  [[nodiscard]] std::optional<std::string> documentImageB64() const { return platform::jpegBase64(documentImage); }
  [[nodiscard]] std::optional<std::string> documentBackImageB64() const { return platform::jpegBase64(documentBackImage); }
  [[nodiscard]] std::optional<std::string> uniqueID() const override;

  // Folds the back side's result into this front-side result.
  void setBackResult(const OpticalResult& back);
};

}  // namespace ardenlume
