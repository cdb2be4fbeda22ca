/*
 * Converts ids by their raw values, where COM is 0, DG1 to DG16 are 1 to 16, SOD is 17 and Unknown
 * is 18.
 */
#include "passport/data_group_id.hpp"

namespace ardenlume {

std::string name(DataGroupId id) {
  const auto raw = static_cast<int>(id);
  if (id == DataGroupId::COM) return "COM";
  if (id == DataGroupId::SOD) return "SOD";
  if (raw >= 1 && raw <= 16) return "DG" + std::to_string(raw);
  return "Unknown";
}

std::optional<DataGroupId> dataGroupIdFromRaw(int raw) {
  if (raw < 0 || raw > static_cast<int>(DataGroupId::Unknown)) return std::nullopt;
  return static_cast<DataGroupId>(raw);
}

}  // namespace ardenlume
