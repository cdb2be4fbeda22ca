#pragma once
// Which chip file a well-formed file's bytes are: the one a reader would have
// asked for when it got them. Fixture readers and tests hand files over this
// way; a real reader knows the file it selected.

#include <cstdint>
#include <vector>

#include "passport/data_group_parser.hpp"

namespace ardenlume::devkit {

inline DataGroupId chipFileIdOf(const std::vector<std::uint8_t>& bytes) {
  const auto id = bytes.empty() ? std::nullopt : DataGroupParser::idFor(bytes[0]);
  return id.value_or(DataGroupId::Unknown);
}

}  // namespace ardenlume::devkit
