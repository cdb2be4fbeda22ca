/*
 * Encodes ASN.1 values from the inside out: each typed function returns one finished
 * tag-length-value element, and larger structures are made by handing finished elements to a
 * sequence, set or octet string. They share tlv, which measures the content it is given, so inner
 * parts must be complete before they are wrapped.
 */
#include "devkit/der_writer.hpp"

#include <sstream>

namespace ardenlume::devkit {

DerBytes derLength(std::size_t length) {
  if (length < 0x80) return {static_cast<std::uint8_t>(length)};
  if (length <= 0xFF) return {0x81, static_cast<std::uint8_t>(length)};
  return {0x82, static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF)};
}

DerBytes tlv(const DerBytes& tag, const DerBytes& value) {
  return concatBytes({tag, derLength(value.size()), value});
}

DerBytes concatBytes(std::initializer_list<DerBytes> parts) {
  DerBytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

DerBytes textBytes(const std::string& text) { return DerBytes(text.begin(), text.end()); }

DerBytes derSequence(std::initializer_list<DerBytes> items) { return tlv({0x30}, concatBytes(items)); }

DerBytes derSet(std::initializer_list<DerBytes> items) { return tlv({0x31}, concatBytes(items)); }

DerBytes derInteger(std::uint32_t value) {
  DerBytes content;
  // Runs once even for 0, which still needs a content byte: 0 gives 02 01 00.
  do {
    content.insert(content.begin(), static_cast<std::uint8_t>(value & 0xFF));
    value >>= 8;
  } while (value != 0);
  // DER integers are signed, so a set top bit would read as negative; 128 becomes 02 02 00 80.
  if (content.front() & 0x80) content.insert(content.begin(), 0x00);
  return tlv({0x02}, content);
}

DerBytes derOctetString(const DerBytes& value) { return tlv({0x04}, value); }

DerBytes derObjectIdentifier(const std::string& dotted) {
  std::vector<std::uint32_t> arcs;
  std::stringstream stream(dotted);
  for (std::string arc; std::getline(stream, arc, '.');) arcs.push_back(static_cast<std::uint32_t>(std::stoul(arc)));
  DerBytes content;
  auto base128 = [&content](std::uint32_t value) {
    DerBytes digits;
    do {
      // Digits come out lowest first, and only that one lacks the continuation bit because it ends
      // up last: 136 gives 81 08.
      digits.insert(digits.begin(), static_cast<std::uint8_t>((value & 0x7F) | (digits.empty() ? 0x00 : 0x80)));
      value >>= 7;
    } while (value != 0);
    content.insert(content.end(), digits.begin(), digits.end());
  };
  // The first two arcs share one number: 2.23 gives 103, or 0x67.
  if (arcs.size() >= 2) base128(arcs[0] * 40 + arcs[1]);
  for (std::size_t i = 2; i < arcs.size(); ++i) base128(arcs[i]);
  return tlv({0x06}, content);
}

}  // namespace ardenlume::devkit
