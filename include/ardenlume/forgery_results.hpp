#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"

namespace ardenlume {

// A document's authenticity checks: the server's optical scores and the
// outcome of reading the chip.
class ARDENLUME_EXPORT ForgeryResults {
 public:
  // Only the kit creates these; logs "ForgeryResults initialized.".
  ForgeryResults();

  std::optional<std::string> chipCheckResult;
  std::optional<double> forgeryScore;
  std::optional<double> counterForgeryScore;
  std::optional<double> recaptureScore;
  std::int64_t isChipAuthenticated = -1;    // 1 succeeded, 0 not done, -1 failed or unset
  std::int64_t isActiveAuthenticated = -1;  // 1 passed, 0 failed, -1 not performed
  std::optional<std::map<int, bool>> hashVerifications;
  std::int64_t mrzMatch = -1;               // 1 equal, 0 different, -1 not compared

  // Takes over the three optical scores of `other` (nil clears them); touches nothing else.
  void copyScores(const std::shared_ptr<ForgeryResults>& other);
};

}  // namespace ardenlume
