// Active authentication: the chip's signature over the terminal's challenge,
// RSA with ISO/IEC 9796-2 message recovery or plain ECDSA.

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/rsa.h>

#include <algorithm>

#include "logging/log.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"

namespace ardenlume {
namespace {

constexpr const char* kRsaHashUnknown = "Error identifying Active Authentication RSA message digest hash algorithm";
constexpr const char* kRsaFailure = "Error verifying Active Authentication RSA signature - ";

// Hashes `first` followed by `second` as one continuous message, without joining them in memory.
// The buffer starts at the largest digest size and is cut to the real one; a failure at any step
// gives nothing.
std::optional<Bytes> digestOf(const EVP_MD* md, const Bytes& first, const Bytes& second) {
  OpenSslPtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  if (!context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), first.data(), first.size()) != 1 ||
      EVP_DigestUpdate(context.get(), second.data(), second.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), out.data(), &size) != 1) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// s^e mod n, the whole message with its header and trailer.
std::optional<Bytes> rsaRecover(EVP_PKEY* key, const Bytes& signature) {
  OpenSslPtr<EVP_PKEY_CTX> context(EVP_PKEY_CTX_new(key, nullptr));
  // No padding is requested because the caller takes the header and trailer apart itself and needs
  // the raw message.
  if (!context || EVP_PKEY_verify_recover_init(context.get()) != 1 ||
      EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) != 1) {
    return std::nullopt;
  }
  // The first call, without a buffer, only asks for the size needed; the second writes the message
  // and sets the actual length.
  std::size_t size = 0;
  if (EVP_PKEY_verify_recover(context.get(), nullptr, &size, signature.data(), signature.size()) != 1) {
    return std::nullopt;
  }
  Bytes message(size);
  if (EVP_PKEY_verify_recover(context.get(), message.data(), &size, signature.data(), signature.size()) != 1) {
    return std::nullopt;
  }
  message.resize(size);
  return message;
}

// The hash an ISO/IEC 9796-2 trailer names: 0xBC (implicit SHA-1) or the
// identifier byte before 0xCC.
const EVP_MD* trailerHash(std::uint8_t identifier) {
  switch (identifier) {
    case 0xBC:
    case 0x33: return EVP_sha1();
    case 0x34: return EVP_sha256();
    case 0x35: return EVP_sha512();
    case 0x36: return EVP_sha384();
    case 0x38: return EVP_sha224();
    // Null tells the caller that the hash is unknown, which ends the check as not passed.
    default: return nullptr;
  }
}

// BSI TR-03111 plain ECDSA identifiers, 0.4.0.127.0.7.1.1.4.1.1 to .6.
const EVP_MD* ecdsaHash(const std::optional<std::string>& algorithm) {
  const std::string prefix = "0.4.0.127.0.7.1.1.4.1.";
  // An absent identifier, or one outside this family, falls back to SHA-256. Inside it the last
  // part decides: "0.4.0.127.0.7.1.1.4.1.4" gives SHA-384.
  if (!algorithm || algorithm->rfind(prefix, 0) != 0) return EVP_sha256();
  const auto suffix = algorithm->substr(prefix.size());
  if (suffix == "1") return EVP_sha1();
  if (suffix == "2") return EVP_sha224();
  if (suffix == "3") return EVP_sha256();
  if (suffix == "4") return EVP_sha384();
  if (suffix == "5") return EVP_sha512();
  // Looked up by name, which gives null when the library does not offer this digest;
  // verifyPlainEcdsa then returns false.
  if (suffix == "6") return EVP_get_digestbyname("RIPEMD160");
  return EVP_sha256();
}

// A plain signature is r followed by s in equal halves, while OpenSSL verifies the DER form, so
// the two numbers are split out and encoded again. A 64-byte signature gives 32 bytes to each; an
// odd length cannot be split and is refused.
bool verifyPlainEcdsa(EVP_PKEY* key, const EVP_MD* md, const Bytes& signature, const Bytes& challenge) {
  if (md == nullptr || signature.empty() || signature.size() % 2 != 0) return false;
  const auto half = static_cast<int>(signature.size() / 2);
  std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(ECDSA_SIG_new(), ECDSA_SIG_free);
  BIGNUM* r = BN_bin2bn(signature.data(), half, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + half, half, nullptr);
  // On success ECDSA_SIG_set0 takes over r and s, and they are freed with sig. On failure they
  // still belong to this function and must be freed here; BN_free accepts null.
  if (!sig || r == nullptr || s == nullptr || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    return false;
  }
  // A null pointer makes i2d_ECDSA_SIG allocate the buffer itself, which is why it is released
  // with OPENSSL_free below.
  unsigned char* der = nullptr;
  const int derLength = i2d_ECDSA_SIG(sig.get(), &der);
  if (derLength <= 0) return false;
  OpenSslPtr<EVP_MD_CTX> context(EVP_MD_CTX_new());
  // The challenge goes in unhashed, since EVP_DigestVerify applies `md` itself.
  const bool valid = context && EVP_DigestVerifyInit(context.get(), nullptr, md, nullptr, key) == 1 &&
                     EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(derLength), challenge.data(),
                                      challenge.size()) == 1;
  OPENSSL_free(der);
  // A failed verification can leave entries in OpenSSL's error queue, where a later step would
  // report them as its own.
  ERR_clear_error();
  return valid;
}

}  // namespace

// Records the challenge and signature in the model, then checks them with the public key from
// DG15, by the RSA or the EC path according to the key's type. The outcome is left in
// activeAuthenticationPassed, and failures are logged rather than returned.
void NFCPassportModel::checkActiveAuthentication(const Bytes& challenge, const Bytes& signature) {
  activeAuthenticationChallenge = challenge;
  activeAuthenticationSignature = signature;
  Log::log(LogLevel::verbose, "Active Authentication");
  Log::log(LogLevel::verbose, [&] { return "   challange - " + hexUpper(challenge); });
  Log::log(LogLevel::verbose, [&] { return "   signature - " + hexUpper(signature); });
  // Cleared before the first return, so a repeated call cannot keep an earlier pass; only a
  // matching signature sets it again.
  activeAuthenticationPassed = false;
  const auto dg15 = dataGroup<DataGroup15>(DataGroupId::DG15);
  if (!dg15) return;
  ERR_clear_error();  // only this step's errors may be reported

  if (dg15->hasRsaKey()) {
    auto message = rsaRecover(dg15->publicKey.get(), signature);
    if (!message) {
      Log::log(LogLevel::error, [] { return kRsaFailure + takeOpenSslError(); });
      return;
    }
    if (message->empty()) {
      Log::error(kRsaHashUnknown);
      return;
    }
    // The trailer is read from the end and removed as it is read. After a final 0xCC the byte
    // before it names the hash: a message ending in 0x34 0xCC loses both bytes and selects
    // SHA-256.
    std::uint8_t identifier = message->back();
    message->pop_back();
    if (identifier == 0xCC) {
      if (message->empty()) {
        Log::error(kRsaHashUnknown);
        return;
      }
      identifier = message->back();
      message->pop_back();
    }
    const EVP_MD* md = trailerHash(identifier);
    if (md == nullptr) {
      Log::error(kRsaHashUnknown);
      return;
    }
    const auto hashLength = static_cast<std::size_t>(EVP_MD_get_size(md));
    // Room for the header byte and the digest at least.
    if (message->size() < hashLength + 1) {
      Log::log(LogLevel::error, [] { return std::string(kRsaFailure) + "message too short"; });
      return;
    }
    // What remains is one header byte, the recovered part and the digest. A 128-byte message with
    // a two-byte trailer leaves 126 bytes; with SHA-256 the last 32 are the digest, the first is
    // skipped, and 93 are the recovered part.
    const auto digestStart = message->end() - static_cast<std::ptrdiff_t>(hashLength);
    const Bytes recovered(message->begin() + 1, digestStart);
    const Bytes digest(digestStart, message->end());
    // The signed digest covers the recovered part followed by the challenge, so this order
    // matters.
    auto expected = digestOf(md, recovered, challenge);
    if (!expected) {
      Log::log(LogLevel::error, [] { return kRsaFailure + takeOpenSslError(); });
      return;
    }
    if (*expected == digest) {
      activeAuthenticationPassed = true;
      Log::debug("Active Authentication (RSA) successful");
    } else {
      Log::error("Error verifying Active Authentication RSA signature - Hash doesn't match");
    }
    return;
  }

  if (dg15->hasEcKey()) {
    // DG14 only supplies the hash choice. Without it the algorithm is absent and ecdsaHash falls
    // back to SHA-256.
    const auto dg14 = dataGroup<DataGroup14>(DataGroupId::DG14);
    const auto algorithm = dg14 ? dg14->activeAuthenticationAlgorithm : std::nullopt;
    if (verifyPlainEcdsa(dg15->publicKey.get(), ecdsaHash(algorithm), signature, challenge)) {
      activeAuthenticationPassed = true;
      Log::debug("Active Authentication (ECDSA) successful");
    } else {
      Log::error("Error verifying Active Authentication ECDSA signature");
    }
  }
}

}  // namespace ardenlume
