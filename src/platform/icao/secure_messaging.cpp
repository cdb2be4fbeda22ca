/*
 * Wraps commands and unwraps answers under session keys, and does the reverse for the chip's side.
 * protect() pairs with unprotectCommand(), protectResponse() with unprotect(). Both ends hold the
 * same send sequence counter and raise it before handling a protected message, so a full exchange
 * moves it by two; it enters the checksum and, with AES, the IV. Messages must therefore be
 * handled once each and in order, or the checksums stop matching.
 */
#include "platform/icao/secure_messaging.hpp"

#include <openssl/crypto.h>

#include <utility>

#include "passport/ber_reader.hpp"
#include "platform/icao/tlv.hpp"

namespace ardenlume::icao {
namespace {

// Needs command.ne to be set. The maximum is written as zero: 256 gives 97 01 00, 65536 gives 97
// 02 00 00, and 300 gives 97 02 01 2C.
Bytes expectedLengthObject(const CommandApdu& command) {
  const std::size_t ne = *command.ne;
  if (!command.extended() && ne <= 256) return tlv(0x97, {static_cast<std::uint8_t>(ne == 256 ? 0 : ne)});
  const std::size_t n = ne >= 65536 ? 0 : ne;
  return tlv(0x97, {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
}

// Compares in constant time. An empty computed checksum matches nothing, not even an empty
// received one.
bool equalMacs(const Bytes& a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

SecureMessaging::SecureMessaging(SmCipher cipher, Bytes kEnc, Bytes kMac, Bytes ssc)
    : cipher_(cipher), kEnc_(std::move(kEnc)), kMac_(std::move(kMac)), ssc_(std::move(ssc)) {
  // Fits the counter to the cipher's block; an empty one becomes a block of zeros.
  ssc_.resize(blockSize(cipher_), 0);
}

void SecureMessaging::increment() { ssc_ = counterPlus(std::move(ssc_)); }

// 3DES uses a zero IV, AES the encrypted counter, so increment() has to come before any encryption
// or decryption of the same message.
Bytes SecureMessaging::iv() const { return cipher_ == SmCipher::tdes ? Bytes(8, 0) : encryptBlock(cipher_, kEnc_, ssc_); }

Bytes SecureMessaging::authenticate(const Bytes& data) const {
  return mac(cipher_, kMac_, padIso(concat({ssc_, data}), blockSize(cipher_)));
}

Bytes SecureMessaging::encryptedObject(std::uint8_t tag, const Bytes& plain) const {
  const Bytes encrypted = encryptCbc(cipher_, kEnc_, iv(), padIso(plain, blockSize(cipher_)));
  // Tag 0x87 carries a leading 0x01 that marks the padding; 0x85 holds the ciphertext alone.
  // decryptedObject() undoes the same difference.
  return tag == 0x87 ? tlv(0x87, concat({{0x01}, encrypted})) : tlv(tag, encrypted);
}

std::optional<Bytes> SecureMessaging::decryptedObject(std::span<const std::uint8_t> value, bool paddingIndicator) const {
  if (paddingIndicator) {
    if (value.empty() || value[0] != 0x01) return std::nullopt;
    value = value.subspan(1);
  }
  if (value.empty() || value.size() % blockSize(cipher_) != 0) return std::nullopt;
  const Bytes plain = decryptCbc(cipher_, kEnc_, iv(), Bytes(value.begin(), value.end()));
  return unpadIso(plain);
}

Bytes SecureMessaging::protect(const CommandApdu& command) {
  increment();
  const std::uint8_t cla = static_cast<std::uint8_t>(command.cla | 0x0C);
  // The header is padded to a block on its own, apart from the objects that follow it in the
  // checksum input.
  const Bytes header = padIso({cla, command.ins, command.p1, command.p2}, blockSize(cipher_));
  Bytes objects;
  // Odd instruction codes take 0x85, even ones 0x87: INS B1 is odd, B0 is even.
  if (!command.data.empty()) objects = encryptedObject((command.ins & 1) ? 0x85 : 0x87, command.data);
  if (command.ne) objects = concat({objects, expectedLengthObject(command)});
  const Bytes cc = authenticate(concat({header, objects}));
  // An answer is expected even if the plain command wanted none, since the status and checksum
  // objects come back as data. The length asked for is the maximum of its form, because wrapping
  // makes the answer longer than the plain one.
  CommandApdu wrapped{cla, command.ins, command.p1, command.p2, concat({objects, tlv(0x8E, cc)}), 256, false};
  if (command.extended()) {
    wrapped.ne = 65536;
    wrapped.forceExtended = true;
  }
  return wrapped.encode();
}

ChipResult<ResponseApdu> SecureMessaging::unprotect(const Bytes& response) {
  auto outer = ResponseApdu::decode(response);
  if (!outer) return outer.error();
  if (outer->data.empty()) return outer;
  increment();
  std::optional<BerElement> encrypted, status, checksum;
  BerReader reader(outer->data);
  Bytes covered;
  while (auto element = reader.next()) {
    if (element->tag == 0x87 || element->tag == 0x85) encrypted = element;
    else if (element->tag == 0x99) status = element;
    else if (element->tag == 0x8E) checksum = element;
    // The checksum covers the objects as they were received, in their order, including tags not
    // known here, so their original encoding is kept.
    if (element->tag != 0x8E) covered.insert(covered.end(), element->encoded.begin(), element->encoded.end());
  }
  if (!reader.atEnd() || !checksum || !status || status->value.size() != 2) {
    return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "malformed secure messaging response");
  }
  // Checked before any decryption, so altered ciphertext is turned away by its checksum and not by
  // its padding.
  if (!equalMacs(authenticate(covered), checksum->value)) {
    return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "secure messaging checksum mismatch");
  }
  ResponseApdu inner;
  // The status comes from the checksummed object, not from the outer status bytes.
  inner.sw1 = status->value[0];
  inner.sw2 = status->value[1];
  if (encrypted) {
    auto plain = decryptedObject(encrypted->value, encrypted->tag == 0x87);
    if (!plain) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "undecryptable secure messaging data");
    inner.data = std::move(*plain);
  }
  return inner;
}

std::optional<CommandApdu> SecureMessaging::unprotectCommand(const CommandApdu& command) {
  if ((command.cla & 0x0C) != 0x0C) return std::nullopt;
  // From here on a refused command has still moved the counter, while one without the secure
  // messaging bits has not.
  increment();
  std::optional<BerElement> encrypted, expected, checksum;
  BerReader reader(command.data);
  Bytes covered;
  while (auto element = reader.next()) {
    if (element->tag == 0x87 || element->tag == 0x85) encrypted = element;
    else if (element->tag == 0x97) expected = element;
    else if (element->tag == 0x8E) checksum = element;
    else return std::nullopt;
    if (element->tag != 0x8E) covered.insert(covered.end(), element->encoded.begin(), element->encoded.end());
  }
  if (!reader.atEnd() || !checksum) return std::nullopt;
  const Bytes header = padIso({command.cla, command.ins, command.p1, command.p2}, blockSize(cipher_));
  if (!equalMacs(authenticate(concat({header, covered})), checksum->value)) return std::nullopt;
  CommandApdu plain{static_cast<std::uint8_t>(command.cla & ~0x0C), command.ins, command.p1, command.p2, {}, std::nullopt,
                    false};
  if (encrypted) {
    auto data = decryptedObject(encrypted->value, encrypted->tag == 0x87);
    if (!data) return std::nullopt;
    plain.data = std::move(*data);
  }
  if (expected) {
    if (expected->value.size() == 1) {
      // Undoes expectedLengthObject(): 00 is 256, 01 2C is 300, and 00 00 is 65536. Two bytes also
      // mark the command as extended, even for a small length.
      plain.ne = expected->value[0] == 0 ? 256 : expected->value[0];
    } else if (expected->value.size() == 2) {
      const std::size_t n = static_cast<std::size_t>(expected->value[0] << 8 | expected->value[1]);
      plain.ne = n == 0 ? 65536 : n;
      plain.forceExtended = true;
    } else {
      return std::nullopt;
    }
  }
  return plain;
}

Bytes SecureMessaging::protectResponse(const ResponseApdu& response) {
  // Raised again after unprotectCommand(), matching the step the terminal makes in unprotect().
  increment();
  Bytes objects;
  if (!response.data.empty()) objects = encryptedObject(0x87, response.data);
  // The status object is present even without data, as unprotect() refuses an answer that lacks
  // it.
  objects = concat({objects, tlv(0x99, {response.sw1, response.sw2})});
  const Bytes cc = authenticate(objects);
  return ResponseApdu{concat({objects, tlv(0x8E, cc)}), response.sw1, response.sw2}.encode();
}

}  // namespace ardenlume::icao
