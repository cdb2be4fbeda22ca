#pragma once
// The line to a contactless card through PC/SC (libpcsclite and pcscd):
// waiting for a card on one reader or on any, connecting, and transmitting
// APDUs. Every PC/SC failure becomes a chip reader error: the card leaving is
// connectionError, cancelling is userCanceled, cards on several readers at
// once are moreThanOneTag. `cancel` may be called from any thread.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/icao/card_channel.hpp"

namespace ardenlume::icao {

class PcscCardChannel final : public CardTerminal {
 public:
  // `readerName` empty: the first reader that holds a card.
  explicit PcscCardChannel(std::string readerName = {});
  ~PcscCardChannel() override;
  PcscCardChannel(const PcscCardChannel&) = delete;
  PcscCardChannel& operator=(const PcscCardChannel&) = delete;

  // Blocks until a card is present and connected, the wait is cancelled, or
  // `timeout` passes (none: no limit).
  [[nodiscard]] std::optional<ChipReaderError> waitForCard(std::optional<std::chrono::milliseconds> timeout);
  [[nodiscard]] std::optional<ChipReaderError> waitForCard() override { return waitForCard(std::nullopt); }
  [[nodiscard]] ChipResult<Bytes> transmit(const Bytes& command) override;
  // Ends a wait at once; later transmissions fail with userCanceled.
  void cancel() override;
  // Leaves the card (reset) and the PC/SC context.
  void disconnect() override;

  [[nodiscard]] const std::string& connectedReader() const { return connectedReader_; }
  // The readers pcscd knows now (empty when the service is not running).
  [[nodiscard]] static std::vector<std::string> readers();
  // Whether a card sits on the reader now; nothing when the reader is unknown.
  [[nodiscard]] static std::optional<bool> cardPresent(const std::string& readerName);

 private:
  [[nodiscard]] std::optional<ChipReaderError> establish();

  std::string readerName_;
  std::string connectedReader_;
  std::atomic<std::intptr_t> context_{0};
  std::intptr_t card_ = 0;
  unsigned long protocol_ = 0;
  std::atomic<bool> cancelled_{false};
};

}  // namespace ardenlume::icao
