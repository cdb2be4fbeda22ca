#pragma once

#include <optional>
#include <string>

#include "ardenlume/export.hpp"

namespace ardenlume {

// Fields read from an identity card's barcode; dates as the barcode carries them.
class ARDENLUME_EXPORT BarcodeData {
 public:
  // Only the kit creates these; logs "BarcodeData initialized.".
  BarcodeData();

  std::optional<std::string> arabicFirstName;
  std::optional<std::string> arabicLastName;
  std::optional<std::string> arabicFatherName;
  std::optional<std::string> arabicMotherName;
  std::optional<std::string> arabicPlaceOfBirth;
  std::optional<std::string> dateOfBirth;
  std::optional<std::string> dateOfIssue;
  std::optional<std::string> dateOfExpiry;
  std::optional<std::string> documentNumber;
  std::optional<std::string> personalNumber;
  std::optional<std::string> arabicName;
  std::optional<std::string> type;
  std::optional<std::string> nationality;
  std::optional<std::string> gender;
  std::optional<std::string> mrz;
};

}  // namespace ardenlume
