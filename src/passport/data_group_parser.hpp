#pragma once
// The table from a data group's first byte to its type and name.

#include <cstdint>
#include <optional>
#include <string>

#include "passport/data_group.hpp"

namespace ardenlume {

class DataGroupParser {
 public:
  using Factory = ChipResult<DataGroupPtr> (*)(Bytes);

  // The type of the row whose tag byte is `tag`; unknown-tag error otherwise.
  [[nodiscard]] static ChipResult<Factory> classFor(std::uint8_t tag);
  // The row (and so the data group) of a tag byte.
  [[nodiscard]] static std::optional<DataGroupId> idFor(std::uint8_t tag);
  // The tag byte of a data group's row; nothing for `Unknown`.
  [[nodiscard]] static std::optional<std::uint8_t> tagFor(DataGroupId id);
  // The name column: "Common", "DG1" ... "DG16", "SecurityData".
  [[nodiscard]] static std::string nameFor(DataGroupId id);
  // Constructs the type chosen by the first byte from the whole bytes.
  [[nodiscard]] static ChipResult<DataGroupPtr> parse(Bytes bytes);
};

}  // namespace ardenlume
