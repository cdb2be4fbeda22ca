#pragma once
// The line to a chip: one command APDU out, one response APDU back. The PC/SC
// reader and the in-process virtual chip both provide it.

#include <optional>

#include "passport/chip_bytes.hpp"
#include "passport/chip_result.hpp"

namespace ardenlume::icao {

class CardChannel {
 public:
  virtual ~CardChannel() = default;
  // The response bytes (data and status word), or the transport's failure:
  // connectionError when the card left, userCanceled when the read was cancelled.
  [[nodiscard]] virtual ChipResult<Bytes> transmit(const Bytes& command) = 0;
};

// A channel to a card that first has to be presented: the wait for it can be
// cancelled from another thread, which also fails later transmissions with
// userCanceled.
class CardTerminal : public CardChannel {
 public:
  [[nodiscard]] virtual std::optional<ChipReaderError> waitForCard() = 0;
  virtual void cancel() = 0;
  virtual void disconnect() {}
};

}  // namespace ardenlume::icao
