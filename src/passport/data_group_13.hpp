#pragma once
// DG13: optional details in a format each issuing state chooses. The data
// group keeps its elements by tag; the Qatar and Lebanon formats have parsers
// of their own that yield a readable dump and the holder's Arabic name.

#include <map>
#include <optional>
#include <string>

#include "passport/data_group.hpp"

namespace ardenlume {

class DataGroup13 final : public DataGroup {
 public:
  using DataGroup::DataGroup;

  // Tag in upper-case hexadecimal without leading zeros ("5C", "9F0E") to value.
  std::map<std::string, Bytes> elements;

 protected:
  ChipStatus parse(const Bytes& bytes) override;
  void didParse() override;
};

// What a country parser of DG13 gives the electronic result.
class DG13ArabicData {
 public:
  virtual ~DG13ArabicData() = default;
  // The parser's readable dump.
  [[nodiscard]] virtual const std::string& contentText() const = 0;
  [[nodiscard]] virtual const std::optional<std::string>& arabicNameText() const = 0;
};

// Qatar: the DG13 value holds a field count, a version and fixed-size records
// of a name area, a value length and a UTF-16LE value.
class QatarDG13Parser final : public DataGroup, public DG13ArabicData {
 public:
  using DataGroup::DataGroup;

  std::optional<std::string> arabicName;
  std::optional<std::string> arabicNationality;
  std::optional<std::string> arabicPlaceOfBirth;
  std::optional<std::string> arabicAddress;
  int numberOfFields = 0;
  int version = 0;

  [[nodiscard]] const std::string& contentText() const override { return content; }
  [[nodiscard]] const std::optional<std::string>& arabicNameText() const override { return arabicName; }

  struct NameArea {
    std::optional<std::string> caption;  // UTF-16LE after the last 0x20 0x00
    std::optional<std::string> name;     // UTF-8 before the first 0x20 0x00
  };
  // Splits the name area, given as upper-case hexadecimal text, at the text
  // "2000" (which may straddle two bytes).
  [[nodiscard]] static NameArea splitNameArea(const std::string& hex);

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

// Lebanon: a tag list and then UTF-8 elements for the first, last and
// father's names.
class LebanonDG13Parser final : public DataGroup, public DG13ArabicData {
 public:
  using DataGroup::DataGroup;

  std::optional<std::string> arabicFirstName;
  std::optional<std::string> arabicLastName;
  std::optional<std::string> arabicFatherName;
  std::optional<std::string> arabicName;

  [[nodiscard]] const std::string& contentText() const override { return content; }
  [[nodiscard]] const std::optional<std::string>& arabicNameText() const override { return arabicName; }

 protected:
  ChipStatus parse(const Bytes& bytes) override;
};

}  // namespace ardenlume
