#pragma once
// The reply of "/ClassifyIDNew": the classified country and scores of an
// identity-card side.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/optical_result.hpp"
#include "network/reply_reader.hpp"

namespace ardenlume {

struct IDClassifyResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> classificationScore;
  std::optional<std::string> classificationCountry;
  std::optional<std::string> document;
  std::optional<std::string> face;
  std::optional<std::string> forgeryScore;
  std::optional<std::string> counterForgeryScore;
  std::optional<std::string> recaptureScore;

  [[nodiscard]] static IDClassifyResponse decode(const ReplyReader& reply);
  // An "ID" result carrying the country and scores when the status is true in
  // some letter case; images are optional. Nothing otherwise.
  [[nodiscard]] std::shared_ptr<OpticalResult> opticalResult() const;
  // false for Qatar ("qat", "qatar"), true for any other country, nothing when
  // the country is absent, empty or "unknown".
  [[nodiscard]] std::optional<bool> isForeignDocument() const;
};

}  // namespace ardenlume
