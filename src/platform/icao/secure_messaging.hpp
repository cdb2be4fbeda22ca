#pragma once
// ICAO 9303 secure messaging: commands wrapped in encrypted data (DO87), the
// expected length (DO97) and a MAC (DO8E) over the send sequence counter;
// responses unwrapped and checked the same way. Both ends of the channel are
// here: the reader protects commands and opens responses, a chip does the
// reverse.

#include <optional>

#include "passport/chip_result.hpp"
#include "platform/icao/apdu.hpp"
#include "platform/icao/sm_crypto.hpp"

namespace ardenlume::icao {

class SecureMessaging {
 public:
  SecureMessaging(SmCipher cipher, Bytes kEnc, Bytes kMac, Bytes ssc);

  // Reader side. Each protected command and each protected response moves
  // the counter by one.
  [[nodiscard]] Bytes protect(const CommandApdu& command);
  // A bare status word is the chip's plain answer outside secure messaging:
  // it is returned as it is and does not move the counter.
  [[nodiscard]] ChipResult<ResponseApdu> unprotect(const Bytes& response);

  // Chip side: nothing when the command is not properly protected.
  [[nodiscard]] std::optional<CommandApdu> unprotectCommand(const CommandApdu& command);
  [[nodiscard]] Bytes protectResponse(const ResponseApdu& response);

  [[nodiscard]] SmCipher cipher() const { return cipher_; }
  [[nodiscard]] const Bytes& ssc() const { return ssc_; }
  [[nodiscard]] const Bytes& encryptionKey() const { return kEnc_; }
  [[nodiscard]] const Bytes& macKey() const { return kMac_; }

 private:
  void increment();
  [[nodiscard]] Bytes iv() const;
  [[nodiscard]] Bytes authenticate(const Bytes& data) const;
  [[nodiscard]] Bytes encryptedObject(std::uint8_t tag, const Bytes& plain) const;
  [[nodiscard]] std::optional<Bytes> decryptedObject(std::span<const std::uint8_t> value, bool paddingIndicator) const;

  SmCipher cipher_;
  Bytes kEnc_;
  Bytes kMac_;
  Bytes ssc_;
};

}  // namespace ardenlume::icao
