#pragma once
// The demo's printable form of a document result.

#include <nlohmann/json.hpp>

#include "ardenlume/optical_result.hpp"

namespace ardenlume::demo {

// Every field of the result; images as their size, dates as yyyy-MM-dd.
[[nodiscard]] nlohmann::ordered_json toJson(const OpticalResult& result);

}  // namespace ardenlume::demo
