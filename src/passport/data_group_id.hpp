#pragma once
// The files of a travel document's chip: COM, DG1 to DG16 and the security
// object, with the names used in dumps, hash records and sheet texts.

#include <cstdint>
#include <optional>
#include <string>

namespace ardenlume {

enum class DataGroupId : std::uint8_t {
  COM = 0, DG1, DG2, DG3, DG4, DG5, DG6, DG7, DG8, DG9, DG10, DG11, DG12, DG13, DG14, DG15, DG16, SOD, Unknown
};

// "COM", "DG1" to "DG16", "SOD", "Unknown".
[[nodiscard]] std::string name(DataGroupId id);
// The id whose raw value is `raw` (0 to 18), or nothing.
[[nodiscard]] std::optional<DataGroupId> dataGroupIdFromRaw(int raw);

}  // namespace ardenlume
