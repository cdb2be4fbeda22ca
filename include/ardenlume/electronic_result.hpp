/*
 * Gathers what a chip read yields, adding further fields to the identity fields and code rules
 * inherited from DocumentResultType. Nearly all are optionals that start empty, so readers test
 * each before use. uniqueID() is not overridden, so it gives the shared identifier, while
 * OpticalResult supplies its own.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/document_result_type.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/forgery_results.hpp"

namespace ardenlume {

using ImageList = std::vector<platform::ImagePtr>;
using TextList = std::vector<std::string>;

// A document read from its chip (or an Emirates ID card through its toolkit).
class ARDENLUME_EXPORT ElectronicResult final : public DocumentResultType {
 public:
  // Every field empty; logs "ElectronicResult initialized.".
  ElectronicResult();

  std::optional<std::string> personalNumber;
  std::optional<std::string> optionalField2;
  // No value and an empty list are distinct states, so test has_value() before looping.
  std::optional<ImageList> faces;
  std::optional<ImageList> portraits;
  std::optional<ImageList> displayedImages;
  std::optional<ImageList> signatures;
  std::optional<std::string> extraFullName;
  std::optional<TextList> extraOtherName;
  std::optional<std::string> extraPersonalNumber;
  std::optional<std::string> extraFullDateOfBirth;
  std::optional<TextList> extraPlaceOfBirth;
  std::optional<TextList> extraPermanentAddress;
  std::optional<std::string> extraTelephone;
  std::optional<std::string> extraProfession;
  std::optional<std::string> extraTitle;
  std::optional<std::string> extraPersonalSummary;
  std::optional<TextList> extraProofOfCitizenship;
  std::optional<TextList> extraTdNumbers;
  std::optional<std::string> extraCustodyInformation;
  // Text, whereas the inherited birth and expiry dates are Date values, so they do not compare
  // directly.
  std::optional<std::string> dateOfIssue;
  std::optional<std::string> issuingAuthority;
  std::optional<TextList> namesOfOtherPersons;
  std::optional<std::string> endorsementsAndObservations;
  std::optional<std::string> taxOrExitRequirements;
  std::optional<std::vector<std::uint8_t>> imageOfFront;
  std::optional<std::vector<std::uint8_t>> imageOfRear;
  std::optional<std::string> dateAndTimeOfPersonalization;
  std::optional<std::string> personalizationSystemSerialNumber;
  std::optional<std::string> dg13Contents;
  std::optional<std::string> arabicName;
  // Null until set; copies of this result share one ForgeryResults, so a change through one shows
  // in all.
  std::shared_ptr<ForgeryResults> forgeryResult;  // internal: the chip's authenticity outcome

  // Returns a reference to the inherited surname, so it must not outlive this result.
  [[nodiscard]] const std::optional<std::string>& surnames() const { return surname; }
  [[nodiscard]] std::optional<std::string> faceImageB64() const { return platform::jpegBase64(faceImage); }
};

}  // namespace ardenlume
