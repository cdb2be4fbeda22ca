/*
 * Finds a card by polling PC/SC reader states, connects to it exclusively and exchanges APDUs with
 * it. waitForCard() sets the context, card handle, protocol and reader name that transmit() relies
 * on, so it has to succeed first; disconnect() gives the card and the context back. The context
 * and the cancel flag are atomic because cancel() may run on another thread while a wait blocks.
 * Once set, the cancel flag is not cleared here, so a cancelled channel refuses further waits and
 * transmissions.
 */
#include "platform/icao/pcsc_card_channel.hpp"

#include <PCSC/winscard.h>
#include <PCSC/wintypes.h>

#include <thread>
#include <vector>

#include "ardenlume/log_level.hpp"
#include "logging/log.hpp"

namespace ardenlume::icao {
namespace {

// Sorts PC/SC codes by what the caller can do about them: a cancel, then the card, reader or
// service being gone or not answering, then the rest. A reader held by another program (a sharing
// violation) lands in the default branch as unexpectedError.
ChipReaderError errorOf(LONG code, const char* what) {
  const std::string detail = std::string(what) + ": " + pcsc_stringify_error(code);
  switch (code) {
    case static_cast<LONG>(SCARD_E_CANCELLED):
      return ChipReaderError::of(ChipReaderErrorKind::userCanceled, detail);
    case static_cast<LONG>(SCARD_W_REMOVED_CARD):
    case static_cast<LONG>(SCARD_E_NO_SMARTCARD):
    case static_cast<LONG>(SCARD_W_RESET_CARD):
    case static_cast<LONG>(SCARD_W_UNPOWERED_CARD):
    case static_cast<LONG>(SCARD_W_UNRESPONSIVE_CARD):
    case static_cast<LONG>(SCARD_E_READER_UNAVAILABLE):
    case static_cast<LONG>(SCARD_E_NO_SERVICE):
    case static_cast<LONG>(SCARD_E_SERVICE_STOPPED):
    case static_cast<LONG>(SCARD_E_NO_READERS_AVAILABLE):
    case static_cast<LONG>(SCARD_E_UNKNOWN_READER):
    case static_cast<LONG>(SCARD_E_TIMEOUT):
    case static_cast<LONG>(SCARD_F_COMM_ERROR):
      return ChipReaderError::of(ChipReaderErrorKind::connectionError, detail);
    default:
      return ChipReaderError::of(ChipReaderErrorKind::unexpectedError, detail);
  }
}

// PC/SC returns names one after another, each ended by a null, with an extra null closing the
// list. For "AB\0C\0\0" the index goes 0, 3, 5 and stops at the closing null, giving AB and C.
std::vector<std::string> splitMultiString(const std::vector<char>& buffer) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < buffer.size() && buffer[at] != '\0';) {
    std::string name(&buffer[at]);
    at += name.size() + 1;
    names.push_back(std::move(name));
  }
  return names;
}

std::vector<std::string> listReaders(SCARDCONTEXT context) {
  DWORD size = 0;
  // The first call asks for the size alone, the second fills the buffer. With no readers attached
  // the first one fails, which counts as an empty list and not as an error.
  if (SCardListReaders(context, nullptr, nullptr, &size) != SCARD_S_SUCCESS || size == 0) return {};
  std::vector<char> buffer(size);
  if (SCardListReaders(context, nullptr, buffer.data(), &size) != SCARD_S_SUCCESS) return {};
  return splitMultiString(buffer);
}

}  // namespace

PcscCardChannel::PcscCardChannel(std::string readerName) : readerName_(std::move(readerName)) {}

PcscCardChannel::~PcscCardChannel() { disconnect(); }

std::vector<std::string> PcscCardChannel::readers() {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return {};
  auto names = listReaders(context);
  SCardReleaseContext(context);
  return names;
}

std::optional<bool> PcscCardChannel::cardPresent(const std::string& readerName) {
  SCARDCONTEXT context = 0;
  if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS) return std::nullopt;
  // From the unaware state and with a zero timeout, the call reports the present state at once
  // instead of waiting for a change.
  SCARD_READERSTATE state{};
  state.szReader = readerName.c_str();
  state.dwCurrentState = SCARD_STATE_UNAWARE;
  const LONG rv = SCardGetStatusChange(context, 0, &state, 1);
  SCardReleaseContext(context);
  if (rv != SCARD_S_SUCCESS || (state.dwEventState & SCARD_STATE_UNKNOWN)) return std::nullopt;
  // A mute card is physically there but does not answer, so it counts as not present, as it does
  // in waitForCard().
  return (state.dwEventState & SCARD_STATE_PRESENT) != 0 && (state.dwEventState & SCARD_STATE_MUTE) == 0;
}

std::optional<ChipReaderError> PcscCardChannel::establish() {
  // An existing context is kept, so repeated waits share one until disconnect() releases it.
  if (context_ != 0) return std::nullopt;
  SCARDCONTEXT context = 0;
  const LONG rv = SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context);
  if (rv != SCARD_S_SUCCESS) return errorOf(rv, "SCardEstablishContext");
  context_ = static_cast<std::intptr_t>(context);
  return std::nullopt;
}

std::optional<ChipReaderError> PcscCardChannel::waitForCard(std::optional<std::chrono::milliseconds> timeout) {
  if (cancelled_) return ChipReaderError::of(ChipReaderErrorKind::userCanceled);
  if (auto error = establish()) return error;
  const auto context = static_cast<SCARDCONTEXT>(context_.load());
  const auto deadline = timeout ? std::chrono::steady_clock::now() + *timeout : std::chrono::steady_clock::time_point::max();
  auto remaining = [&]() -> DWORD {
    if (!timeout) return INFINITE;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped at zero, since a negative remainder cast to the unsigned DWORD would become a very
    // long wait.
    return static_cast<DWORD>(std::max<long long>(0, left.count()));
  };

  while (true) {
    if (cancelled_) return ChipReaderError::of(ChipReaderErrorKind::userCanceled);
    // Listed afresh on each pass, so readers plugged in or removed during the wait are taken into
    // account.
    std::vector<std::string> names = listReaders(context);
    if (!readerName_.empty()) {
      std::erase_if(names, [&](const std::string& name) { return name != readerName_; });
    }
    // Watch the readers, and the arrival of new ones.
    std::vector<SCARD_READERSTATE> states(names.size() + 1);
    for (std::size_t i = 0; i < names.size(); ++i) {
      states[i].szReader = names[i].c_str();
      states[i].dwCurrentState = SCARD_STATE_UNAWARE;
    }
    states.back().szReader = "\\\\?PnP?\\Notification";
    // The pseudo reader carries the known number of readers in its upper 16 bits: two readers give
    // 0x00020000.
    states.back().dwCurrentState = static_cast<DWORD>(names.size()) << 16;
    // A snapshot with no waiting, so a card that already lies on a reader is found before the
    // blocking call below.
    LONG rv = SCardGetStatusChange(context, 0, states.data(), static_cast<DWORD>(states.size()));
    if (rv != SCARD_S_SUCCESS && rv != static_cast<LONG>(SCARD_E_TIMEOUT)) return errorOf(rv, "SCardGetStatusChange");

    std::vector<std::string> withCard;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const DWORD state = states[i].dwEventState;
      if ((state & SCARD_STATE_PRESENT) && !(state & SCARD_STATE_MUTE)) withCard.push_back(names[i]);
      states[i].dwCurrentState = state & ~SCARD_STATE_CHANGED;
    }
    if (withCard.size() > 1) return ChipReaderError::of(ChipReaderErrorKind::moreThanOneTag);
    if (withCard.size() == 1) {
      SCARDHANDLE card = 0;
      DWORD protocol = 0;
      // Exclusive sharing keeps other programs from slipping commands into the secure messaging
      // sequence, which would upset its counter. The card side picks T=0 or T=1, and transmit()
      // needs that choice.
      rv = SCardConnect(context, withCard.front().c_str(), SCARD_SHARE_EXCLUSIVE, SCARD_PROTOCOL_T1 | SCARD_PROTOCOL_T0,
                        &card, &protocol);
      if (rv != SCARD_S_SUCCESS) return errorOf(rv, "SCardConnect");
      card_ = static_cast<std::intptr_t>(card);
      protocol_ = protocol;
      connectedReader_ = withCard.front();
      Log::log(LogLevel::debug, [&] { return "Card present on " + connectedReader_; });
      return std::nullopt;
    }
    const DWORD wait = remaining();
    // Checked after the snapshot, so a card that arrives just before the deadline is still found,
    // and a zero timeout still looks once.
    if (timeout && wait == 0) return ChipReaderError::of(ChipReaderErrorKind::connectionError, "no card presented");
    // The states just seen become the baseline, so the blocking call returns only on a change from
    // them. The changed flag is PC/SC's output and is masked out.
    for (auto& state : states) state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    rv = SCardGetStatusChange(context, wait, states.data(), static_cast<DWORD>(states.size()));
    // Running out of time goes round once more for a last look; the deadline check above then ends
    // the wait.
    if (rv == static_cast<LONG>(SCARD_E_TIMEOUT)) continue;
    if (rv != SCARD_S_SUCCESS) return errorOf(rv, "SCardGetStatusChange");
  }
}

ChipResult<Bytes> PcscCardChannel::transmit(const Bytes& command) {
  if (cancelled_) return ChipReaderError::of(ChipReaderErrorKind::userCanceled);
  if (card_ == 0) return ChipReaderError::of(ChipReaderErrorKind::connectionError, "no card connected");
  const SCARD_IO_REQUEST* pci = protocol_ == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
  // Room for the largest extended answer, 65536 data bytes, plus the two status bytes.
  Bytes response(65536 + 2);
  DWORD length = static_cast<DWORD>(response.size());
  const LONG rv = SCardTransmit(static_cast<SCARDHANDLE>(card_), pci, command.data(), static_cast<DWORD>(command.size()),
                                nullptr, response.data(), &length);
  // An answer needs at least the two status bytes, so a shorter one is treated as a failure even
  // when the call succeeded.
  if (rv != SCARD_S_SUCCESS || length < 2) {
    // A card that leaves the field mid-command shows as a failed transaction
    // or an empty answer; the reader notices the card gone a moment later.
    if (rv == static_cast<LONG>(SCARD_E_NOT_TRANSACTED) || rv == SCARD_S_SUCCESS) {
      // Looks up to ten times, 50 ms apart, for about half a second in all. If the card is gone or
      // the reader unknown, the error becomes a removed card; if the card stays, the original
      // failure is reported.
      for (int attempt = 0; attempt < 10 && !connectedReader_.empty(); ++attempt) {
        if (cardPresent(connectedReader_) != std::optional<bool>(true)) {
          return errorOf(static_cast<LONG>(SCARD_W_REMOVED_CARD), "SCardTransmit");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
    }
    if (rv == SCARD_S_SUCCESS) return ChipReaderError::of(ChipReaderErrorKind::invalidResponse, "empty answer");
    return errorOf(rv, "SCardTransmit");
  }
  response.resize(length);
  return response;
}

void PcscCardChannel::cancel() {
  cancelled_ = true;
  // The flag is set first, so a wait woken by SCardCancel finds it at its next check. Without a
  // context there is nothing to wake, and the flag alone stops a later wait.
  if (const auto context = context_.load(); context != 0) SCardCancel(static_cast<SCARDCONTEXT>(context));
}

void PcscCardChannel::disconnect() {
  if (card_ != 0) {
    SCardDisconnect(static_cast<SCARDHANDLE>(card_), SCARD_RESET_CARD);
    card_ = 0;
  }
  // The card goes before the context its handle belongs to. The exchange leaves zero behind, so
  // the destructor may follow an explicit disconnect() without releasing twice.
  if (const auto context = context_.exchange(0); context != 0) SCardReleaseContext(static_cast<SCARDCONTEXT>(context));
}

}  // namespace ardenlume::icao
