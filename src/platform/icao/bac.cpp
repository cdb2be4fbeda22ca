/*
 * Turns the access key into two 3DES keys and uses them for a mutual proof that both ends know it.
 * performBac fetches the chip's challenge, sends its own challenge and key half encrypted and
 * checksummed, checks the answer, then hands both halves and both challenges to bacSession. The
 * session keys come from the two halves, so they are not the keys used during the exchange.
 */
#include "platform/icao/bac.hpp"

#include <openssl/crypto.h>

namespace ardenlume::icao {

BacKeys deriveBacKeys(const std::string& mrzKey) {
  Bytes seed = sha1(Bytes(mrzKey.begin(), mrzKey.end()));
  seed.resize(16);
  return {seed, deriveKey(SmCipher::tdes, seed, 1), deriveKey(SmCipher::tdes, seed, 2)};
}

SecureMessaging bacSession(const Bytes& kIfd, const Bytes& kIc, const Bytes& rndIc, const Bytes& rndIfd) {
  const Bytes seed = xorBytes(kIfd, kIc);
  // The counter is the last four bytes of each challenge, the chip's first: 01..08 from the chip
  // and 11..18 from us give 05 06 07 08 15 16 17 18.
  Bytes ssc(rndIc.begin() + 4, rndIc.end());
  ssc.insert(ssc.end(), rndIfd.begin() + 4, rndIfd.end());
  return SecureMessaging(SmCipher::tdes, deriveKey(SmCipher::tdes, seed, 1), deriveKey(SmCipher::tdes, seed, 2), ssc);
}

ChipResult<SecureMessaging> performBac(CardChannel& channel, const std::string& mrzKey,
                                       const std::function<Bytes(std::size_t)>& random) {
  const BacKeys keys = deriveBacKeys(mrzKey);
  auto challengeBytes = channel.transmit(CommandApdu{0x00, 0x84, 0x00, 0x00, {}, 8, false}.encode());
  if (!challengeBytes) return challengeBytes.error();
  auto challenge = ResponseApdu::decode(*challengeBytes);
  if (!challenge) return challenge.error();
  if (!challenge->ok()) return responseError(*challenge);
  // bacSession reads this challenge from byte 4 on, so any other size has to stop here.
  if (challenge->data.size() != 8) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "challenge size");
  const Bytes rndIc = challenge->data;
  const Bytes rndIfd = random(8);
  const Bytes kIfd = random(16);

  // The order is fixed: our challenge (8), the chip's (8), our key half (16), 32 bytes in all.
  // With the 8-byte checksum the command carries 40.
  Bytes s = rndIfd;
  s.insert(s.end(), rndIc.begin(), rndIc.end());
  s.insert(s.end(), kIfd.begin(), kIfd.end());
  const Bytes eIfd = encryptCbc(SmCipher::tdes, keys.kEnc, {}, s);
  Bytes data = eIfd;
  const Bytes mIfd = mac(SmCipher::tdes, keys.kMac, padIso(eIfd, 8));
  data.insert(data.end(), mIfd.begin(), mIfd.end());

  auto answerBytes = channel.transmit(CommandApdu{0x00, 0x82, 0x00, 0x00, data, 40, false}.encode());
  if (!answerBytes) return answerBytes.error();
  auto answer = ResponseApdu::decode(*answerBytes);
  if (!answer) return answer.error();
  // Chips refuse a wrong key with 6300, 6982 or 6988.
  if (answer->sw1 == 0x63 || answer->sw() == 0x6982 || answer->sw() == 0x6988 || answer->sw() == 0x6A80) {
    return ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, statusWordReason(answer->sw1, answer->sw2));
  }
  if (!answer->ok()) return responseError(*answer);
  if (answer->data.size() != 40) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "authentication size");
  const Bytes eIc(answer->data.begin(), answer->data.begin() + 32);
  const Bytes mIc(answer->data.begin() + 32, answer->data.end());
  const Bytes expectedMac = mac(SmCipher::tdes, keys.kMac, padIso(eIc, 8));
  // The checksum is compared in constant time, and before anything is decrypted.
  if (CRYPTO_memcmp(expectedMac.data(), mIc.data(), 8) != 0) {
    return ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, "chip's checksum does not match");
  }
  const Bytes r = decryptCbc(SmCipher::tdes, keys.kEnc, {}, eIc);
  // Bytes 8 to 15 of the decrypted answer must repeat our challenge, which ties the answer to this
  // run; bytes 16 to 31 are the chip's key half.
  if (r.size() != 32 || !std::equal(rndIfd.begin(), rndIfd.end(), r.begin() + 8)) {
    return ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, "chip did not return our challenge");
  }
  const Bytes kIc(r.begin() + 16, r.end());
  return bacSession(kIfd, kIc, rndIc, rndIfd);
}

}  // namespace ardenlume::icao
