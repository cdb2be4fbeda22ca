/*
 * Declares the group as a set of optional texts, filled while make runs the parse. A field stays
 * unset when its element is absent or not valid UTF-8.
 */
#pragma once
// DG11: additional personal details of the holder.

#include <optional>
#include <string>

#include "passport/data_group.hpp"

namespace ardenlume {

class DataGroup11 final : public DataGroup {
 public:
  using DataGroup::DataGroup;

  std::optional<std::string> fullName;
  std::optional<std::string> personalNumber;
  // Text exactly as on the chip; no date format is checked.
  std::optional<std::string> dateOfBirth;
  std::optional<std::string> placeOfBirth;
  std::optional<std::string> address;
  std::optional<std::string> telephone;
  std::optional<std::string> profession;
  std::optional<std::string> title;
  std::optional<std::string> personalSummary;
  std::optional<std::string> proofOfCitizenship;
  // One string for the whole element, even if it names several documents.
  std::optional<std::string> tdNumbers;
  std::optional<std::string> custodyInfo;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
  void didParse() override;
};

}  // namespace ardenlume
