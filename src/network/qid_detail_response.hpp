#pragma once
// The reply of "/ClassifyCropAndScanIDNew": the front side of a Qatar
// identity card.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/optical_result.hpp"
#include "network/reply_reader.hpp"

namespace ardenlume {

struct QIDDetailResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> documentCode;
  std::optional<std::string> qID;
  std::optional<std::string> name;
  std::optional<std::string> dateOfBirth;
  std::optional<std::string> dateOfExpiry;
  std::optional<std::string> issuingStateCode;
  std::optional<std::string> nationality;
  std::optional<std::string> face;
  std::optional<std::string> classificationScore;
  std::optional<std::string> document;
  std::optional<std::string> forgeryScore;
  std::optional<std::string> counterForgeryScore;
  std::optional<std::string> recaptureScore;

  [[nodiscard]] static QIDDetailResponse decode(const ReplyReader& reply);
  // Needs status exactly "true", a QID, and face and document images; dates
  // are "dd/MM/yyyy" and stay absent when missing or unreadable. Nothing otherwise.
  [[nodiscard]] std::shared_ptr<OpticalResult> opticalResult() const;
};

}  // namespace ardenlume
