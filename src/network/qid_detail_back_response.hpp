#pragma once
// The reply of "/ScanAndCropBackQID": the back side of a Qatar identity card.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/optical_result.hpp"
#include "network/reply_reader.hpp"

namespace ardenlume {

struct QIDDetailBackResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;
  std::optional<std::string> image;  // not used
  std::optional<std::string> passportNumber;
  std::optional<std::string> dateOfExpiry;
  std::optional<std::string> face;
  std::optional<std::string> document;
  std::string documentCode = "ID";  // not read from the reply

  [[nodiscard]] static QIDDetailBackResponse decode(const ReplyReader& reply);
  // Needs status exactly "true" and a document image; the issuing state is
  // always "QATAR"; the expiry ("dd/MM/yyyy") stays absent when missing or
  // unreadable. Nothing otherwise.
  [[nodiscard]] std::shared_ptr<OpticalResult> opticalResult() const;
};

}  // namespace ardenlume
