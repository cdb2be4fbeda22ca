#pragma once
// DER/BER building blocks for chip files and other test structures.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace ardenlume::devkit {

using DerBytes = std::vector<std::uint8_t>;

// A definite length field: short form, 0x81 or 0x82.
[[nodiscard]] DerBytes derLength(std::size_t length);
// Tag bytes, length, value.
[[nodiscard]] DerBytes tlv(const DerBytes& tag, const DerBytes& value);
[[nodiscard]] DerBytes concatBytes(std::initializer_list<DerBytes> parts);
[[nodiscard]] DerBytes textBytes(const std::string& text);
// Universal types.
[[nodiscard]] DerBytes derSequence(std::initializer_list<DerBytes> items);
[[nodiscard]] DerBytes derSet(std::initializer_list<DerBytes> items);
[[nodiscard]] DerBytes derInteger(std::uint32_t value);
[[nodiscard]] DerBytes derOctetString(const DerBytes& value);
// An OBJECT IDENTIFIER from its dotted text ("2.23.136.1.1.1").
[[nodiscard]] DerBytes derObjectIdentifier(const std::string& dotted);

}  // namespace ardenlume::devkit
