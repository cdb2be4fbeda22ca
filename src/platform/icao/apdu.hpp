#pragma once
// ISO 7816-4 command and response APDUs, short and extended length.

#include <cstdint>
#include <optional>

#include "passport/chip_bytes.hpp"
#include "passport/chip_result.hpp"

namespace ardenlume::icao {

struct CommandApdu {
  std::uint8_t cla = 0x00;
  std::uint8_t ins = 0x00;
  std::uint8_t p1 = 0x00;
  std::uint8_t p2 = 0x00;
  Bytes data;
  // Expected response length 1..65536; none for no response data.
  std::optional<std::size_t> ne;
  // Extended length even when both fields would fit short ones.
  bool forceExtended = false;

  [[nodiscard]] bool extended() const;
  [[nodiscard]] Bytes encode() const;
  // Reads an encoded command back (the card side); nothing when malformed.
  [[nodiscard]] static std::optional<CommandApdu> decode(const Bytes& bytes);
};

struct ResponseApdu {
  Bytes data;
  std::uint8_t sw1 = 0x6F;
  std::uint8_t sw2 = 0x00;

  [[nodiscard]] std::uint16_t sw() const { return static_cast<std::uint16_t>(sw1 << 8 | sw2); }
  [[nodiscard]] bool ok() const { return sw1 == 0x90 && sw2 == 0x00; }
  [[nodiscard]] Bytes encode() const;
  // Data then the two status bytes; fails when fewer than two bytes came.
  [[nodiscard]] static ChipResult<ResponseApdu> decode(const Bytes& bytes);
  [[nodiscard]] static ResponseApdu status(std::uint16_t sw) {
    return {{}, static_cast<std::uint8_t>(sw >> 8), static_cast<std::uint8_t>(sw & 0xFF)};
  }
};

// The ISO 7816-4 meaning of a status word, as shown to the user.
[[nodiscard]] std::string statusWordReason(std::uint8_t sw1, std::uint8_t sw2);
// The response error of a status word.
[[nodiscard]] ChipReaderError responseError(const ResponseApdu& response);

}  // namespace ardenlume::icao
