#pragma once
// Small builders of chip bytes for the passport tests.

#include <cstdint>
#include <string>
#include <vector>

#include "passport/chip_bytes.hpp"

namespace ardenlume::testing {

// A BER length field.
inline Bytes berLength(std::size_t length) {
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  if (length <= 0xFF) return {0x81, static_cast<std::uint8_t>(length)};
  return {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
}

// Tag bytes, length and value.
inline Bytes tlv(const Bytes& tag, const Bytes& value) {
  Bytes out = tag;
  const auto length = berLength(value.size());
  out.insert(out.end(), length.begin(), length.end());
  out.insert(out.end(), value.begin(), value.end());
  return out;
}

inline Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

}  // namespace ardenlume::testing
