#pragma once
// The symmetric primitives of ICAO 9303 secure messaging: two-key 3DES with
// the retail MAC, and AES with CMAC; key derivation from a shared secret.

#include <cstdint>
#include <optional>

#include "passport/chip_bytes.hpp"

namespace ardenlume::icao {

enum class SmCipher { tdes, aes128, aes192, aes256 };

[[nodiscard]] std::size_t blockSize(SmCipher cipher);
[[nodiscard]] std::size_t keyLength(SmCipher cipher);

// The send sequence counter `steps` steps on, as a big-endian number that
// wraps at its width.
[[nodiscard]] Bytes counterPlus(Bytes ssc, int steps = 1);

// ISO/IEC 9797-1 padding method 2 to the block size.
[[nodiscard]] Bytes padIso(const Bytes& data, std::size_t block);
// Strips that padding; nothing when none is found.
[[nodiscard]] std::optional<Bytes> unpadIso(const Bytes& data);

// CBC without padding; 3DES uses a zero IV, AES the IV given.
[[nodiscard]] Bytes encryptCbc(SmCipher cipher, const Bytes& key, const Bytes& iv, const Bytes& data);
[[nodiscard]] Bytes decryptCbc(SmCipher cipher, const Bytes& key, const Bytes& iv, const Bytes& data);
// One block in ECB (the AES IV of secure messaging is E(K, SSC)).
[[nodiscard]] Bytes encryptBlock(SmCipher cipher, const Bytes& key, const Bytes& block);
// The 8-byte MAC over already padded data: retail MAC (ISO/IEC 9797-1
// algorithm 3) for 3DES, CMAC cut to 8 bytes for AES.
[[nodiscard]] Bytes mac(SmCipher cipher, const Bytes& key, const Bytes& paddedData);

// KDF(K, c) = H(K || c) cut to the cipher's key (SHA-1 for 3DES and AES-128,
// SHA-256 otherwise); 3DES keys get odd parity.
[[nodiscard]] Bytes deriveKey(SmCipher cipher, const Bytes& secret, std::uint32_t counter);

[[nodiscard]] Bytes sha1(const Bytes& data);
[[nodiscard]] Bytes xorBytes(const Bytes& a, const Bytes& b);

}  // namespace ardenlume::icao
