#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/export.hpp"

namespace ardenlume {

// The outcome of a flow as the host receives it: the code and the text of an
// ArdenlumeError case (1 for a finished document scan, 0 for the other
// successes, negative for failures).
class ARDENLUME_EXPORT FinalResult {
 public:
  // -1 and no message; logs "FinalResult initialized.".
  FinalResult();
  // The error's code and description; logs "FinalResult initialized.".
  explicit FinalResult(const ArdenlumeError& error);
  // The given pair; logs nothing.
  FinalResult(std::int64_t errorCode, std::optional<std::string> message);

  std::int64_t errorCode = -1;
  std::optional<std::string> message;
};

}  // namespace ardenlume
