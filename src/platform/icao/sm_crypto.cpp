/*
 * Runs the secure messaging ciphers, MACs and key derivation on OpenSSL's EVP interface. CBC and
 * ECB work goes through one helper that never pads, so callers bring whole blocks, adding the
 * padding before encryption and stripping it after decryption. No state is kept between calls:
 * keys, IVs and counters come in as arguments and results go out by value. A cipher or MAC
 * operation that fails gives an empty buffer rather than an exception.
 */
#include "platform/icao/sm_crypto.hpp"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <memory>

namespace ardenlume::icao {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

const EVP_CIPHER* cbcCipher(SmCipher cipher) {
  switch (cipher) {
    case SmCipher::tdes: return EVP_des_ede_cbc();
    case SmCipher::aes128: return EVP_aes_128_cbc();
    case SmCipher::aes192: return EVP_aes_192_cbc();
    case SmCipher::aes256: return EVP_aes_256_cbc();
  }
  return nullptr;
}

// The key must be as long as `type` expects, since OpenSSL takes the pointer without a length. An
// empty IV is passed as null, which suits ECB. With padding off, data that is not a multiple of
// the block size fails in the final step and yields an empty result.
Bytes runCipher(const EVP_CIPHER* type, const Bytes& key, const Bytes& iv, const Bytes& data, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> context(EVP_CIPHER_CTX_new());
  Bytes out(data.size() + 32);
  int written = 0;
  int final = 0;
  const unsigned char* ivBytes = iv.empty() ? nullptr : iv.data();
  // Padding is switched off before any data goes in; left on, encryption would append a block and
  // decryption would try to strip one.
  if (!context || EVP_CipherInit_ex(context.get(), type, nullptr, key.data(), ivBytes, encrypt ? 1 : 0) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_CipherUpdate(context.get(), out.data(), &written, data.data(), static_cast<int>(data.size())) != 1 ||
      EVP_CipherFinal_ex(context.get(), out.data() + written, &final) != 1) {
    return {};
  }
  out.resize(static_cast<std::size_t>(written + final));
  return out;
}

Bytes digest(const EVP_MD* md, const Bytes& data) {
  Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &size, md, nullptr);
  return out;
}

// Single DES is two-key 3DES with both halves equal (single DES itself sits in
// OpenSSL's legacy provider).
Bytes retailMac(const Bytes& key, const Bytes& padded) {
  // The key needs at least 16 bytes: the first eight become k1, the next eight k2. Doubling a half
  // makes encrypt-decrypt-encrypt collapse to one DES pass.
  Bytes k1(key.begin(), key.begin() + 8);
  Bytes k2(key.begin() + 8, key.begin() + 16);
  k1.insert(k1.end(), k1.begin(), k1.end());
  k2.insert(k2.end(), k2.begin(), k2.end());
  // The whole message is chained under k1 from a zero IV, and only the last block goes on: for 24
  // padded bytes that is bytes 16 to 23. It is then decrypted under k2 and encrypted again under
  // k1.
  const Bytes chained = runCipher(EVP_des_ede_cbc(), k1, Bytes(8, 0), padded, true);
  if (chained.size() < 8) return {};
  const Bytes last(chained.end() - 8, chained.end());
  const Bytes step = runCipher(EVP_des_ede_ecb(), k2, {}, last, false);
  return runCipher(EVP_des_ede_ecb(), k1, {}, step, true);
}

Bytes cmac(SmCipher cipher, const Bytes& key, const Bytes& data) {
  std::unique_ptr<EVP_MAC, decltype(&EVP_MAC_free)> type(EVP_MAC_fetch(nullptr, "CMAC", nullptr), EVP_MAC_free);
  if (!type) return {};
  std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(EVP_MAC_CTX_new(type.get()), EVP_MAC_CTX_free);
  // mac() sends 3DES to retailMac, so the last branch is reached for AES-256 alone.
  const char* name = cipher == SmCipher::aes128 ? "AES-128-CBC" : cipher == SmCipher::aes192 ? "AES-192-CBC" : "AES-256-CBC";
  OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(name), 0),
                         OSSL_PARAM_construct_end()};
  Bytes out(16);
  std::size_t size = 0;
  if (!context || EVP_MAC_init(context.get(), key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(context.get(), data.data(), data.size()) != 1 ||
      EVP_MAC_final(context.get(), out.data(), &size, out.size()) != 1) {
    return {};
  }
  out.resize(8);
  return out;
}

}  // namespace

Bytes counterPlus(Bytes ssc, int steps) {
  for (int step = 0; step < steps; ++step) {
    // The last byte is the lowest; a byte that wraps to zero carries into the one before it. 00 FF
    // becomes 01 00, and FF FF becomes 00 00.
    for (auto it = ssc.rbegin(); it != ssc.rend(); ++it) {
      if (++*it != 0) break;
    }
  }
  return ssc;
}

std::size_t blockSize(SmCipher cipher) { return cipher == SmCipher::tdes ? 8 : 16; }

std::size_t keyLength(SmCipher cipher) {
  switch (cipher) {
    case SmCipher::tdes: return 16;
    case SmCipher::aes128: return 16;
    case SmCipher::aes192: return 24;
    case SmCipher::aes256: return 32;
  }
  return 16;
}

// The 0x80 is added even to data that already fills its blocks, so 8 bytes with a block of 8 grow
// to 16, and 5 bytes gain 80 00 00.
Bytes padIso(const Bytes& data, std::size_t block) {
  Bytes out = data;
  out.push_back(0x80);
  while (out.size() % block != 0) out.push_back(0x00);
  return out;
}

// Zeros are skipped from the end until the marker: 41 80 00 00 gives 41. A lone 80 gives empty
// data, which differs from nothing; empty or all-zero input gives nothing.
std::optional<Bytes> unpadIso(const Bytes& data) {
  std::size_t end = data.size();
  while (end > 0 && data[end - 1] == 0x00) --end;
  if (end == 0 || data[end - 1] != 0x80) return std::nullopt;
  return Bytes(data.begin(), data.begin() + static_cast<long>(end - 1));
}

Bytes encryptCbc(SmCipher cipher, const Bytes& key, const Bytes& iv, const Bytes& data) {
  // An empty IV stands for a block of zeros. One that is given must fill a block, as its length is
  // not passed on.
  return runCipher(cbcCipher(cipher), key, iv.empty() ? Bytes(blockSize(cipher), 0) : iv, data, true);
}

Bytes decryptCbc(SmCipher cipher, const Bytes& key, const Bytes& iv, const Bytes& data) {
  return runCipher(cbcCipher(cipher), key, iv.empty() ? Bytes(blockSize(cipher), 0) : iv, data, false);
}

Bytes encryptBlock(SmCipher cipher, const Bytes& key, const Bytes& block) {
  const EVP_CIPHER* type = cipher == SmCipher::tdes     ? EVP_des_ede_ecb()
                           : cipher == SmCipher::aes128 ? EVP_aes_128_ecb()
                           : cipher == SmCipher::aes192 ? EVP_aes_192_ecb()
                                                        : EVP_aes_256_ecb();
  return runCipher(type, key, {}, block, true);
}

Bytes mac(SmCipher cipher, const Bytes& key, const Bytes& paddedData) {
  return cipher == SmCipher::tdes ? retailMac(key, paddedData) : cmac(cipher, key, paddedData);
}

Bytes deriveKey(SmCipher cipher, const Bytes& secret, std::uint32_t counter) {
  Bytes input = secret;
  // The counter is appended as four big-endian bytes, so 1 becomes 00 00 00 01.
  for (int shift = 24; shift >= 0; shift -= 8) input.push_back(static_cast<std::uint8_t>(counter >> shift));
  const bool longKey = cipher == SmCipher::aes192 || cipher == SmCipher::aes256;
  // SHA-1's 20 bytes cover the 16-byte keys, while 24 and 32 need SHA-256, so the resize below
  // only cuts and never fills with zeros.
  Bytes key = digest(longKey ? EVP_sha256() : EVP_sha1(), input);
  key.resize(keyLength(cipher));
  if (cipher == SmCipher::tdes) {
    for (auto& byte : key) {
      // The low bit is chosen from the upper seven: 0x06 has two ones and becomes 0x07, 0x03 has
      // one and becomes 0x02.
      const int ones = __builtin_popcount(byte & 0xFE);
      byte = static_cast<std::uint8_t>((byte & 0xFE) | (ones % 2 == 0 ? 1 : 0));
    }
  }
  return key;
}

Bytes sha1(const Bytes& data) { return digest(EVP_sha1(), data); }

Bytes xorBytes(const Bytes& a, const Bytes& b) {
  // The result has the shorter length; the longer input's tail is ignored.
  Bytes out(std::min(a.size(), b.size()));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = a[i] ^ b[i];
  return out;
}

}  // namespace ardenlume::icao
