/*
 * Finds the chip's static key and protocol in DG14 and agrees a fresh secret with it, from which
 * new session keys are derived. chipAuthenticationInfo does the parsing; performChipAuthentication
 * makes a throwaway key on the same curve, sends its public half through the existing session and
 * builds the new session from the shared secret. The result is returned, not installed: the caller
 * has to hand it to ChipSession::secure before the next command.
 */
#include "platform/icao/chip_authentication.hpp"

#include <openssl/core_names.h>
#include <openssl/x509.h>

#include "passport/ber_reader.hpp"
#include "passport/reader_data_groups.hpp"
#include "platform/icao/tlv.hpp"

namespace ardenlume::icao {
namespace {

constexpr std::string_view kCaEcdhPrefix = "0.4.0.127.0.7.2.2.3.2.";
constexpr std::string_view kPkEcdh = "0.4.0.127.0.7.2.2.1.2";

// The text after the prefix must be exactly one of the four numbers: a final 4 gives aes256, while
// 5 or 4.1 gives nothing.
std::optional<SmCipher> cipherOf(std::string_view oid) {
  if (!oid.starts_with(kCaEcdhPrefix)) return std::nullopt;
  const auto suffix = oid.substr(kCaEcdhPrefix.size());
  if (suffix == "1") return SmCipher::tdes;
  if (suffix == "2") return SmCipher::aes128;
  if (suffix == "3") return SmCipher::aes192;
  if (suffix == "4") return SmCipher::aes256;
  return std::nullopt;
}

}  // namespace

std::optional<ChipAuthenticationInfo> chipAuthenticationInfo(const Bytes& dg14) {
  auto outer = berElement(dg14, 0x6E);
  if (!outer) return std::nullopt;
  auto set = berElement(outer->value, 0x31);
  if (!set) return std::nullopt;
  std::optional<ChipAuthenticationInfo> info;
  PublicKeyPtr key;
  BerReader infos(set->value);
  // The set may list protocol and key entries in either order and mix in others, so entries that
  // do not fit are skipped rather than failing the file. The first usable one of each kind wins.
  while (auto entry = infos.next()) {
    if (entry->tag != 0x30) continue;
    BerReader fields(entry->value);
    auto oidElement = fields.next();
    if (!oidElement || oidElement->tag != 0x06) continue;
    const auto oid = objectIdentifierText(oidElement->encoded);
    if (!oid) continue;
    if (auto cipher = cipherOf(*oid); cipher && !info) {
      ChipAuthenticationInfo found;
      found.cipher = *cipher;
      found.protocolObject.assign(oidElement->value.begin(), oidElement->value.end());
      (void)fields.next();  // version
      // The key reference is optional; when present its raw integer bytes are kept, to be sent
      // back to the chip unchanged.
      if (auto keyId = fields.next(); keyId && keyId->tag == 0x02) found.keyId = Bytes(keyId->value.begin(), keyId->value.end());
      info = std::move(found);
    } else if (*oid == kPkEcdh && !key) {
      auto spki = fields.next();
      if (!spki || spki->tag != 0x30) continue;
      const unsigned char* cursor = spki->encoded.data();
      EVP_PKEY* parsed = d2i_PUBKEY(nullptr, &cursor, static_cast<long>(spki->encoded.size()));
      if (parsed != nullptr) key = PublicKeyPtr(parsed, EVP_PKEY_free);
    }
  }
  // A protocol without a key, or a key without a protocol, cannot be used, so both must have been
  // found.
  if (!info || !key) return std::nullopt;
  info->chipKey = std::move(key);
  return info;
}

PublicKeyPtr generateKeyLike(EVP_PKEY* parameters) {
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(parameters, nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &key) != 1) return nullptr;
  return PublicKeyPtr(key, EVP_PKEY_free);
}

Bytes encodedPublicKey(EVP_PKEY* key) {
  unsigned char* data = nullptr;
  // OpenSSL allocates this buffer and the caller owns it, hence the copy and the OPENSSL_free
  // below.
  const std::size_t size = EVP_PKEY_get1_encoded_public_key(key, &data);
  if (size == 0 || data == nullptr) return {};
  Bytes out(data, data + size);
  OPENSSL_free(data);
  return out;
}

PublicKeyPtr publicKeyLike(EVP_PKEY* parameters, const Bytes& encoded) {
  PublicKeyPtr key(EVP_PKEY_new(), EVP_PKEY_free);
  // The curve has to be copied in first: the encoded point can only be read against known
  // parameters.
  if (!key || EVP_PKEY_copy_parameters(key.get(), parameters) != 1 ||
      EVP_PKEY_set1_encoded_public_key(key.get(), encoded.data(), encoded.size()) != 1) {
    return nullptr;
  }
  return key;
}

std::optional<Bytes> agreedSecret(EVP_PKEY* own, EVP_PKEY* peer) {
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(own, nullptr));
  std::size_t size = 0;
  // The first derive call, with no buffer, only reports the size needed; the second writes the
  // secret and sets the size really used.
  if (!context || EVP_PKEY_derive_init(context.get()) != 1 || EVP_PKEY_derive_set_peer(context.get(), peer) != 1 ||
      EVP_PKEY_derive(context.get(), nullptr, &size) != 1) {
    return std::nullopt;
  }
  Bytes secret(size);
  if (EVP_PKEY_derive(context.get(), secret.data(), &size) != 1) return std::nullopt;
  secret.resize(size);
  return secret;
}

// Key numbers 1 (encryption) and 2 (checksum) match bacSession, but no starting counter is passed
// here.
SecureMessaging chipAuthenticationSession(SmCipher cipher, const Bytes& secret) {
  return SecureMessaging(cipher, deriveKey(cipher, secret, 1), deriveKey(cipher, secret, 2), {});
}

ChipResult<SecureMessaging> performChipAuthentication(ChipSession& session, const ChipAuthenticationInfo& info) {
  auto ephemeral = generateKeyLike(info.chipKey.get());
  if (!ephemeral) return ChipReaderError::of(ChipReaderErrorKind::unexpectedError, "ephemeral key");
  const Bytes publicKey = encodedPublicKey(ephemeral.get());
  auto secret = agreedSecret(ephemeral.get(), info.chipKey.get());
  if (publicKey.empty() || !secret) return ChipReaderError::of(ChipReaderErrorKind::unexpectedError, "key agreement");
  const Bytes keyReference = info.keyId ? tlv(0x84, *info.keyId) : Bytes{};

  // This starting value has status 6F00, which is not ok, so it could not pass for success.
  ChipResult<ResponseApdu> answer = ResponseApdu{};
  // With 3DES a single command carries the public key (tag 0x91). The AES protocols take two: one
  // names the protocol, the next carries the key inside 0x7C and 0x80.
  if (info.cipher == SmCipher::tdes) {
    answer = session.send(CommandApdu{0x00, 0x22, 0x41, 0xA6, concat({tlv(0x91, publicKey), keyReference}), std::nullopt, false});
  } else {
    auto set = session.send(
        CommandApdu{0x00, 0x22, 0x41, 0xA4, concat({tlv(0x80, info.protocolObject), keyReference}), std::nullopt, false});
    if (!set) return set.error();
    if (!set->ok()) return responseError(*set);
    answer = session.send(CommandApdu{0x00, 0x86, 0x00, 0x00, tlv(0x7C, tlv(0x80, publicKey)), 256, false});
  }
  if (!answer) return answer.error();
  if (!answer->ok()) return responseError(*answer);
  // The secret was computed before anything was sent, so once the chip accepts, only key
  // derivation is left to do.
  return chipAuthenticationSession(info.cipher, *secret);
}

}  // namespace ardenlume::icao
