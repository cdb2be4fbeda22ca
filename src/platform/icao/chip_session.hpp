#pragma once
// One conversation with a chip: the channel, the secure-messaging session once
// access control has run, file selection and reading with the block size the
// chip accepts.

#include <functional>
#include <optional>

#include "platform/icao/card_channel.hpp"
#include "platform/icao/secure_messaging.hpp"

namespace ardenlume::icao {

inline constexpr std::uint16_t kCardAccessFile = 0x011C;
inline const Bytes kEmrtdApplication = {0xA0, 0x00, 0x00, 0x02, 0x47, 0x10, 0x01};

class ChipSession {
 public:
  explicit ChipSession(CardChannel& channel) : channel_(channel) {}

  // Protected once `secure` is set; plain before.
  [[nodiscard]] ChipResult<ResponseApdu> send(const CommandApdu& command);
  void secure(SecureMessaging messaging) { messaging_ = std::move(messaging); }
  void dropSecureMessaging() { messaging_.reset(); }
  [[nodiscard]] bool isSecured() const { return messaging_.has_value(); }
  [[nodiscard]] CardChannel& channel() { return channel_; }

  [[nodiscard]] std::optional<ChipReaderError> selectApplication();
  // Selects the elementary file: 6A82 comes back as a response error.
  [[nodiscard]] std::optional<ChipReaderError> selectFile(std::uint16_t fid);
  // Selects and reads a whole file; `progress` gets the percentage read.
  [[nodiscard]] ChipResult<Bytes> readFile(std::uint16_t fid, const std::function<void(int)>& progress = {});

  // The block sizes tried on the first read, largest first; the one that
  // works is kept for the rest of the session (and after re-authentication).
  static constexpr std::size_t kBlockSizes[] = {65536, 256, 192, 128};
  [[nodiscard]] std::size_t blockSize() const { return kBlockSizes[blockStep_]; }
  [[nodiscard]] bool extendedLengthWorks() const { return blockSettled_ && blockStep_ == 0; }

  // Counters for the benchmark and the tests.
  std::size_t commandsSent = 0;
  std::size_t bytesExchanged = 0;

 private:
  [[nodiscard]] ChipResult<ResponseApdu> readBinary(std::size_t offset, std::size_t length);
  [[nodiscard]] ChipResult<ResponseApdu> readFirstBlock();

  CardChannel& channel_;
  std::optional<SecureMessaging> messaging_;
  std::size_t blockStep_ = 0;
  bool blockSettled_ = false;
};

// The answers of a chip to an expected length it does not serve.
[[nodiscard]] bool isWrongLength(const ResponseApdu& response);

}  // namespace ardenlume::icao
