#pragma once
// The one error type of chip reading: what the NFC exchange raises and what
// the data-group parsers raise on bytes they cannot read.

#include <cstdint>
#include <string>

namespace ardenlume {

enum class ChipReaderErrorKind {
  // Raised by the reading itself.
  userCanceled,
  connectionError,
  authenticationFailed,
  moreThanOneTag,
  responseError,  // carries the chip's status bytes and their reason text
  unexpectedError,
  // Raised by the data-group parsers.
  invalidTag,
  undecodableLength,
  unknownTag,
  invalidResponse,
};

struct ChipReaderError {
  ChipReaderErrorKind kind = ChipReaderErrorKind::unexpectedError;
  std::string reason;  // response errors: the status text; other kinds: optional detail
  std::uint8_t sw1 = 0;
  std::uint8_t sw2 = 0;

  static ChipReaderError of(ChipReaderErrorKind kind, std::string detail = {}) { return {kind, std::move(detail), 0, 0}; }
  static ChipReaderError response(std::string reason, std::uint8_t sw1, std::uint8_t sw2) {
    return {ChipReaderErrorKind::responseError, std::move(reason), sw1, sw2};
  }

  [[nodiscard]] std::string localizedDescription() const;
  friend bool operator==(const ChipReaderError&, const ChipReaderError&) = default;
};

}  // namespace ardenlume
