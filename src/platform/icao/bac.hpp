#pragma once
// Basic Access Control: keys from the MRZ access key, mutual authentication
// with GET CHALLENGE and EXTERNAL AUTHENTICATE, session keys and counter.

#include <functional>
#include <string>

#include "platform/icao/card_channel.hpp"
#include "platform/icao/secure_messaging.hpp"

namespace ardenlume::icao {

struct BacKeys {
  Bytes seed;  // the first 16 bytes of SHA-1 over the access key
  Bytes kEnc;
  Bytes kMac;
};

// From the 24-character access key (number, birth, expiry with check digits).
[[nodiscard]] BacKeys deriveBacKeys(const std::string& mrzKey);

// `random(n)` gives n random bytes (RND.IFD, then K.IFD). A refused
// authentication (a wrong key) fails with authenticationFailed.
[[nodiscard]] ChipResult<SecureMessaging> performBac(CardChannel& channel, const std::string& mrzKey,
                                                    const std::function<Bytes(std::size_t)>& random);

// The session from both key halves and both challenges (either end).
[[nodiscard]] SecureMessaging bacSession(const Bytes& kIfd, const Bytes& kIc, const Bytes& rndIc, const Bytes& rndIfd);

}  // namespace ardenlume::icao
