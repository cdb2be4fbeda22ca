#pragma once
// Building BER elements for APDU data fields.

#include <cstdint>

#include "passport/chip_bytes.hpp"

namespace ardenlume::icao {

// Tag bytes (one to three, big-endian in `tag`), definite length, value.
[[nodiscard]] Bytes tlv(std::uint32_t tag, const Bytes& value);
[[nodiscard]] Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace ardenlume::icao
