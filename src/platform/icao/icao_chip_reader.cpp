/*
 * Runs passport reads one after another on a serial queue and posts each outcome through the
 * dispatcher. A read's terminal and cancel flag live in a ReadState shared by the queued job, the
 * returned handle and the posted completion. There are two ways to stop: the handle silences the
 * completion, while cancelCurrentRead only interrupts the terminal, so the failure is still
 * reported.
 */
#include "platform/icao/icao_chip_reader.hpp"

#include <atomic>

#include "ardenlume/log_level.hpp"
#include "logging/log.hpp"
#include "passport/chip_reader_error.hpp"
#include "passport/master_list.hpp"
#include "passport/nfc_view_display_message.hpp"
#include "platform/icao/pcsc_card_channel.hpp"

namespace ardenlume::icao {

struct IcaoChipReader::ReadState {
  std::shared_ptr<CardTerminal> terminal;
  std::atomic<bool> cancelled{false};
};

namespace {

class Handle final : public platform::ChipReadHandle {
 public:
  Handle(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
  // Dropping the handle cancels the read, so the caller must keep it until the completion has run.
  ~Handle() override { cancel(); }
  void cancel() override {
    // The callback is taken out before it is called, so an explicit cancel followed by destruction
    // runs it once.
    if (onCancel_) std::exchange(onCancel_, nullptr)();
  }

 private:
  std::function<void()> onCancel_;
};

}  // namespace

IcaoChipReader::IcaoChipReader(std::shared_ptr<platform::Dispatcher> dispatcher, TerminalFactory terminals)
    : dispatcher_(std::move(dispatcher)), terminals_(std::move(terminals)), queue_(dispatcher_->makeSerialQueue("chip reader")) {}

std::unique_ptr<platform::ChipReadHandle> IcaoChipReader::read(platform::ChipReadOptions options,
                                                               platform::ChipReadCompletion completion) {
  auto state = std::make_shared<ReadState>();
  state->terminal = terminals_();
  {
    std::lock_guard lock(mutex_);
    // Held weakly, so a finished read is not kept alive; a later read replaces it, and
    // cancelCurrentRead then reaches that one.
    current_ = state;
  }
  // The job may outlive the reader, so it holds it weakly and takes its own copy of the
  // dispatcher.
  std::weak_ptr<IcaoChipReader> weakSelf = weak_from_this();
  auto dispatcher = dispatcher_;
  queue_->async([weakSelf, state, dispatcher, options = std::move(options), completion = std::move(completion)] {
    // The caller's handler may replace the text; when it gives none the standard description is
    // used, and an empty text logs nothing.
    auto say = [&](const NFCViewDisplayMessage& message) {
      std::optional<std::string> text;
      if (options.displayMessageHandler) text = options.displayMessageHandler(message);
      if (!text) text = message.description();
      if (!text->empty()) Log::log(LogLevel::verbose, [&] { return "NFC: " + *text; });
    };
    auto finish = [&](platform::ChipReadOutcome outcome) {
      state->terminal->disconnect();
      dispatcher->post([state, completion, outcome = std::move(outcome)] {
        // The flag is tested at delivery, not when posting, so a cancel that comes in between
        // still suppresses the completion.
        if (!state->cancelled) completion(outcome);
      });
    };
    auto fail = [&](const ChipReaderError& error) {
      say(NFCViewDisplayMessage::error(error));
      finish({nullptr, std::make_shared<const ChipReaderError>(error)});
    };
    // Cancelled while still waiting in the queue: the card is not touched and the completion does
    // not run.
    if (state->cancelled) return;
    say(NFCViewDisplayMessage::requestPresentPassport());
    if (state->terminal == nullptr) return fail(ChipReaderError::of(ChipReaderErrorKind::connectionError, "no reader"));
    if (options.accessKeyKind != platform::ChipAccessKeyKind::mrzKey) {
      return fail(ChipReaderError::of(ChipReaderErrorKind::authenticationFailed, "only MRZ access keys are supported"));
    }
    if (auto error = state->terminal->waitForCard()) return fail(*error);

    PassportReadOptions readOptions;
    readOptions.mrzKey = options.accessKey;
    readOptions.dataGroups = options.dataGroups;
    readOptions.skipSecureElements = options.skipSecureElements;
    readOptions.skipCA = options.skipCA;
    readOptions.skipPACE = options.skipPACE;
    readOptions.passiveAuthenticationUsesOpenSSL = options.passiveAuthenticationUsingOpenSSL;
    readOptions.masterList = loadMasterList(options.masterListURL);
    PassportReader reader(*state->terminal, std::move(readOptions), secureRandomBytes, say);
    auto result = reader.read();
    // Stored before the result is looked at, so a failed read leaves its statistics too. A read
    // that ends before the PassportReader exists keeps the previous ones.
    if (auto self = weakSelf.lock()) {
      std::lock_guard lock(self->mutex_);
      self->lastStatistics_ = reader.statistics();
    }
    if (!result) return fail(result.error());
    finish({std::move(result).value(), nullptr});
  });
  return std::make_unique<Handle>([state] {
    // The flag must be set before the terminal is interrupted; otherwise the resulting failure
    // could reach the completion.
    state->cancelled = true;
    if (state->terminal) state->terminal->cancel();
  });
}

void IcaoChipReader::cancelCurrentRead() {
  std::shared_ptr<ReadState> state;
  {
    std::lock_guard lock(mutex_);
    state = current_.lock();
  }
  // The flag stays unset here, which is what lets the completion run. The terminal is called after
  // the lock is released, so a slow cancel does not hold up lastStatistics.
  if (state && state->terminal) state->terminal->cancel();
}

PassportReadStatistics IcaoChipReader::lastStatistics() const {
  std::lock_guard lock(mutex_);
  return lastStatistics_;
}

std::shared_ptr<IcaoChipReader> makePcscChipReader(std::shared_ptr<platform::Dispatcher> dispatcher,
                                                   std::string readerName) {
  // The factory makes a new channel for each read, so no connection state carries over.
  return std::make_shared<IcaoChipReader>(std::move(dispatcher), [readerName] {
    return std::make_shared<PcscCardChannel>(readerName);
  });
}

}  // namespace ardenlume::icao
