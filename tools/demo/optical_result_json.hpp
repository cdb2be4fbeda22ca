#pragma once
// The demo's printable form of the document results.

#include <nlohmann/json.hpp>

#include "ardenlume/electronic_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "ardenlume/optical_result.hpp"

namespace ardenlume::demo {

// Every field of the result; images as their size, dates as yyyy-MM-dd.
[[nodiscard]] nlohmann::ordered_json toJson(const OpticalResult& result);
// The holder's fields, the images' sizes and the chip's verification outcome.
[[nodiscard]] nlohmann::ordered_json toJson(const ElectronicResult& result);
[[nodiscard]] nlohmann::ordered_json toJson(const ForgeryResults& result);

}  // namespace ardenlume::demo
