/*
 * Declares the group as optional texts and two optional byte arrays for the images. A text stays
 * unset when its element is missing or cannot be decoded.
 */
#pragma once
// DG12: additional details of the document.

#include <optional>
#include <string>

#include "passport/data_group.hpp"

namespace ardenlume {

class DataGroup12 final : public DataGroup {
 public:
  using DataGroup::DataGroup;

  std::optional<std::string> issuingAuthority;
  // Holds eight digits when the chip stored four BCD bytes, otherwise the element's own text.
  std::optional<std::string> dateOfIssue;
  std::optional<std::string> otherPersonsDetails;  // dumped, never stored
  std::optional<std::string> endorsementsOrObservations;
  std::optional<std::string> taxOrExitRequirements;
  // Still encoded; decoding is left to the user of the field.
  std::optional<Bytes> frontImage;
  std::optional<Bytes> rearImage;
  std::optional<std::string> personalizationTime;
  std::optional<std::string> personalizationDeviceSerialNr;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
  void didParse() override;
};

}  // namespace ardenlume
