#pragma once
// The reply of "/ClassifyCropDetectAndScanPassportNew" and "/ScanMRIDNew": the
// data of a document's machine-readable zone as the server read it.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/forgery_results.hpp"
#include "ardenlume/optical_result.hpp"
#include "network/reply_reader.hpp"

namespace ardenlume {

struct MRZDetailResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> documentCode;
  std::optional<std::string> documentNo;
  std::optional<std::string> givenNames;
  std::optional<std::string> surname;
  std::optional<std::string> sex;
  std::optional<std::string> dateOfBirth;
  std::optional<std::string> dateOfExpiry;
  std::optional<std::string> issuingStateCode;
  std::optional<std::string> nationalityCode;
  std::optional<std::string> personalNo;
  std::optional<std::string> optionalData;   // "OptField1"
  std::optional<std::string> optionalData2;  // "OptField2"
  std::optional<std::string> face;
  std::optional<std::string> mrz;
  std::optional<std::string> classificationScore;
  std::optional<std::string> classificationCountry;
  std::optional<std::string> document;
  std::optional<std::string> isEDoc;  // "isEPass"
  std::optional<std::string> forgeryScore;
  std::optional<std::string> counterForgeryScore;
  std::optional<std::string> recaptureScore;
  std::optional<std::string> arabicName;

  [[nodiscard]] static MRZDetailResponse decode(const ReplyReader& reply);
  // The document's result when the status is exactly "true"; nothing otherwise.
  // Dates are "yyyy-MM-dd" for passports and "yyMMdd" for other documents and
  // stay absent when missing or unreadable.
  [[nodiscard]] std::shared_ptr<OpticalResult> opticalResult() const;
  [[nodiscard]] std::shared_ptr<ForgeryResults> forgeryResults() const;
};

}  // namespace ardenlume
