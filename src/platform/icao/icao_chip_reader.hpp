#pragma once
// The chip reader of this platform: each read takes a card terminal (a PC/SC
// reader, or the in-process virtual chip), waits for the card and reads it on
// a serial queue of its own; the outcome is posted to the main run loop.

#include <functional>
#include <memory>
#include <mutex>

#include "ardenlume/platform/chip_reader.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "platform/icao/card_channel.hpp"
#include "platform/icao/passport_reader.hpp"

namespace ardenlume::icao {

class IcaoChipReader final : public platform::ChipReader, public std::enable_shared_from_this<IcaoChipReader> {
 public:
  using TerminalFactory = std::function<std::shared_ptr<CardTerminal>()>;

  IcaoChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, TerminalFactory terminals);

  [[nodiscard]] std::unique_ptr<platform::ChipReadHandle> read(platform::ChipReadOptions options,
                                                               platform::ChipReadCompletion completion) override;

  // The user ends the current read (closes the sheet): it completes with
  // userCanceled, unlike a cancelled handle, which completes with nothing.
  void cancelCurrentRead();
  // Statistics of the last finished read.
  [[nodiscard]] PassportReadStatistics lastStatistics() const;

 private:
  struct ReadState;
  std::shared_ptr<platform::Dispatcher> dispatcher_;
  TerminalFactory terminals_;
  std::shared_ptr<platform::SerialQueue> queue_;
  mutable std::mutex mutex_;  // the current read is reached from the caller's thread and the queue
  std::weak_ptr<ReadState> current_;
  PassportReadStatistics lastStatistics_;
};

// Reads through pcscd: on `readerName`, or on the first reader with a card.
[[nodiscard]] std::shared_ptr<IcaoChipReader> makePcscChipReader(std::shared_ptr<platform::Dispatcher> dispatcher,
                                                                 std::string readerName = {});

}  // namespace ardenlume::icao
