/*
 * Converts smart-card commands and responses to and from their raw bytes, and turns status words
 * into readable errors. Commands have a short form with one-byte lengths and an extended form with
 * two-byte lengths. Encoding picks the form from the sizes, and decoding recognises it from the
 * first byte after the header and the total length. Decoding an extended command sets
 * forceExtended, so encoding it again keeps that form even if the sizes would fit the short one.
 */
#include "platform/icao/apdu.hpp"

namespace ardenlume::icao {

// One length byte holds at most 255 data bytes, but an expected length of 256 still fits the short
// form because it is written as 0.
bool CommandApdu::extended() const { return forceExtended || data.size() > 255 || (ne && *ne > 256); }

Bytes CommandApdu::encode() const {
  Bytes out;
  out.reserve(4 + 3 + data.size() + 3);
  out.push_back(cla);
  out.push_back(ins);
  out.push_back(p1);
  out.push_back(p2);
  const bool ext = extended();
  if (!data.empty()) {
    if (ext) {
      // The leading zero marks the extended form, since a short data length is never zero here.
      // 300 data bytes are announced as 00 01 2C.
      out.push_back(0x00);
      out.push_back(static_cast<std::uint8_t>(data.size() >> 8));
      out.push_back(static_cast<std::uint8_t>(data.size()));
    } else {
      out.push_back(static_cast<std::uint8_t>(data.size()));
    }
    out.insert(out.end(), data.begin(), data.end());
  }
  if (ne) {
    // Zero stands for the largest expected length: 256 in the short form, 65536 in the extended
    // one. Larger requests are capped to it. An absent ne writes nothing, which differs from zero.
    const std::size_t n = *ne >= (ext ? 65536u : 256u) ? 0 : *ne;
    if (ext) {
      // The extended marker may appear only once; when there is data, its length field has already
      // written it.
      if (data.empty()) out.push_back(0x00);
      out.push_back(static_cast<std::uint8_t>(n >> 8));
      out.push_back(static_cast<std::uint8_t>(n));
    } else {
      out.push_back(static_cast<std::uint8_t>(n));
    }
  }
  return out;
}

std::optional<CommandApdu> CommandApdu::decode(const Bytes& bytes) {
  if (bytes.size() < 4) return std::nullopt;
  CommandApdu c{bytes[0], bytes[1], bytes[2], bytes[3], {}, std::nullopt, false};
  const std::size_t body = bytes.size() - 4;
  auto at = [&](std::size_t i) { return static_cast<std::size_t>(bytes[4 + i]); };
  if (body == 0) return c;
  // A lone byte is a short expected length. It must be handled before the test for a zero first
  // byte, because here 00 means 256 and not the extended form.
  if (body == 1) {
    c.ne = at(0) == 0 ? 256 : at(0);
    return c;
  }
  if (at(0) != 0) {  // short Lc
    const std::size_t lc = at(0);
    // The total length tells whether an expected length follows the data. In 00 A4 02 0C 02 01 1E
    // the body is 3 bytes and lc is 2, so 3 = 1 + 2 and ne stays empty; one more byte would be ne.
    // Any other length is rejected.
    if (body == 1 + lc) {
      c.data.assign(bytes.begin() + 5, bytes.end());
      return c;
    }
    if (body == 2 + lc) {
      c.data.assign(bytes.begin() + 5, bytes.begin() + 5 + static_cast<long>(lc));
      c.ne = at(1 + lc) == 0 ? 256 : at(1 + lc);
      return c;
    }
    return std::nullopt;
  }
  c.forceExtended = true;
  // Marker plus two bytes is an expected length without data: 00 01 00 gives 256 and 00 00 00
  // gives 65536.
  if (body == 3) {
    const std::size_t n = at(1) << 8 | at(2);
    c.ne = n == 0 ? 65536 : n;
    return c;
  }
  const std::size_t lc = at(1) << 8 | at(2);
  // A command without data has no data length field, so an explicit zero is malformed.
  if (lc == 0) return std::nullopt;
  if (body == 3 + lc) {
    c.data.assign(bytes.begin() + 7, bytes.end());
    return c;
  }
  // Here the two-byte expected length follows the data without a second marker, hence 3 + lc + 2
  // bytes.
  if (body == 5 + lc) {
    c.data.assign(bytes.begin() + 7, bytes.begin() + 7 + static_cast<long>(lc));
    const std::size_t n = at(3 + lc) << 8 | at(4 + lc);
    c.ne = n == 0 ? 65536 : n;
    return c;
  }
  return std::nullopt;
}

Bytes ResponseApdu::encode() const {
  Bytes out = data;
  out.push_back(sw1);
  out.push_back(sw2);
  return out;
}

ChipResult<ResponseApdu> ResponseApdu::decode(const Bytes& bytes) {
  // The status word is the last two bytes; a response of exactly two bytes is valid and has empty
  // data.
  if (bytes.size() < 2) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "response shorter than a status word");
  ResponseApdu r;
  r.data.assign(bytes.begin(), bytes.end() - 2);
  r.sw1 = bytes[bytes.size() - 2];
  r.sw2 = bytes.back();
  return r;
}

std::string statusWordReason(std::uint8_t sw1, std::uint8_t sw2) {
  // Exact pairs are tried first, then the first byte alone for groups whose second byte varies. 6A
  // 82 matches 0x6A82 directly, 63 C2 falls through to "Warning: counter", and 62 83 matches
  // neither and gives "Unknown error".
  switch (sw1 << 8 | sw2) {
    case 0x6281: return "Part of returned data may be corrupted";
    case 0x6282: return "End of file reached before reading Le bytes";
    case 0x6700: return "Wrong length";
    case 0x6881: return "Logical channel not supported";
    case 0x6882: return "Secure messaging not supported";
    case 0x6982: return "Security status not satisfied";
    case 0x6983: return "Authentication method blocked";
    case 0x6984: return "Referenced data invalidated";
    case 0x6985: return "Conditions of use not satisfied";
    case 0x6986: return "Command not allowed (no current EF)";
    case 0x6987: return "Expected secure messaging data objects missing";
    case 0x6988: return "Incorrect secure messaging data objects";
    case 0x6A80: return "Incorrect parameters in the data field";
    case 0x6A81: return "Function not supported";
    case 0x6A82: return "File or application not found";
    case 0x6A86: return "Incorrect parameters P1-P2";
    case 0x6A88: return "Referenced data not found";
    case 0x6B00: return "Wrong parameters (offset outside the EF)";
    case 0x6D00: return "Instruction code not supported or invalid";
    case 0x6E00: return "Class not supported";
    case 0x6F00: return "No precise diagnosis";
    default: break;
  }
  switch (sw1) {
    case 0x61: return "More data available";
    case 0x63: return sw2 == 0x00 ? "No information given (verification failed)" : "Warning: counter";
    case 0x64: return "Execution error";
    case 0x65: return "Memory failure";
    case 0x6C: return "Wrong Le field";
    default: return "Unknown error";
  }
}

ChipReaderError responseError(const ResponseApdu& response) {
  // The raw status bytes travel with the text, so callers can still tell apart codes that share a
  // reason.
  return ChipReaderError::response(statusWordReason(response.sw1, response.sw2), response.sw1, response.sw2);
}

}  // namespace ardenlume::icao
