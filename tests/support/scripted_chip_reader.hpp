#pragma once
// A chip reader driven by the test: every read is recorded with its options
// and stays open until the test answers it (push-style), e.g.
//   auto& read = chip.next(); chip.succeed(read, model); loop->runUntilIdle();
// Answers reach the reader's caller on the main run loop, never once the
// read's handle is cancelled or released.

#include <deque>
#include <memory>
#include <optional>

#include "ardenlume/platform/chip_reader.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "passport/chip_reader_error.hpp"
#include "passport/nfc_passport_model.hpp"

namespace ardenlume::testing {

class ScriptedChipReader final : public platform::ChipReader {
 public:
  struct Read {
    platform::ChipReadOptions options;
    platform::ChipReadCompletion completion;
    bool cancelled = false;
    bool answered = false;
  };

  explicit ScriptedChipReader(std::shared_ptr<platform::Dispatcher> dispatcher)
      : state_(std::make_shared<State>(State{std::move(dispatcher), {}})) {}

  [[nodiscard]] std::unique_ptr<platform::ChipReadHandle> read(platform::ChipReadOptions options,
                                                               platform::ChipReadCompletion completion) override;

  // Every read started, in order.
  [[nodiscard]] const std::deque<Read>& reads() const { return state_->reads; }
  // The oldest read that is neither answered nor cancelled; the test fails
  // (and a dummy is given) when there is none.
  [[nodiscard]] Read& next();
  [[nodiscard]] bool hasPending() const;

  void succeed(Read& read, std::shared_ptr<NFCPassportModel> model);
  void fail(Read& read, ChipReaderError error);
  void fail(Read& read, ChipReaderErrorKind kind) { fail(read, ChipReaderError::of(kind)); }

 private:
  class Handle;
  struct State {
    std::shared_ptr<platform::Dispatcher> dispatcher;
    std::deque<Read> reads;
  };
  void answer(Read& read, platform::ChipReadOutcome outcome);
  std::shared_ptr<State> state_;
};

}  // namespace ardenlume::testing
