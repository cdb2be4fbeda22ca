#pragma once
// Chip authentication (ICAO 9303, version 1): an ephemeral ECDH key agreed
// with the chip's static key from DG14 replaces the session keys; a chip that
// does not hold the private key cannot answer the next protected command.

#include <optional>

#include "passport/openssl_handles.hpp"
#include "platform/icao/chip_session.hpp"

namespace ardenlume::icao {

struct ChipAuthenticationInfo {
  SmCipher cipher = SmCipher::tdes;
  Bytes protocolObject;        // value bytes of the protocol's object identifier
  std::optional<Bytes> keyId;  // the key reference, when DG14 names one
  PublicKeyPtr chipKey;        // the chip's static public key
};

// The first elliptic-curve chip-authentication info of DG14 (tag 0x6E first)
// with its public key; nothing when DG14 holds none.
[[nodiscard]] std::optional<ChipAuthenticationInfo> chipAuthenticationInfo(const Bytes& dg14);

// Runs the exchange over the secured session and returns the new session.
[[nodiscard]] ChipResult<SecureMessaging> performChipAuthentication(ChipSession& session,
                                                                   const ChipAuthenticationInfo& info);

// Key agreement pieces shared by both ends.
[[nodiscard]] PublicKeyPtr generateKeyLike(EVP_PKEY* parameters);
[[nodiscard]] Bytes encodedPublicKey(EVP_PKEY* key);
[[nodiscard]] PublicKeyPtr publicKeyLike(EVP_PKEY* parameters, const Bytes& encoded);
[[nodiscard]] std::optional<Bytes> agreedSecret(EVP_PKEY* own, EVP_PKEY* peer);
[[nodiscard]] SecureMessaging chipAuthenticationSession(SmCipher cipher, const Bytes& secret);

}  // namespace ardenlume::icao
