#pragma once
// A travel document's chip in software, built from a chip fixture: the eMRTD
// application with its files, BAC, PACE (OpenPACE's chip-side steps), chip
// authentication with the fixture's key, active authentication, and secure
// messaging on every command after access control. A wrong access key is
// refused as a real chip refuses it. Switches reproduce the ways real chips
// differ. It answers one APDU at a time, in process or behind pcscd.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devkit/chip_fixture.hpp"
#include "passport/chip_bytes.hpp"
#include "platform/icao/apdu.hpp"
#include "platform/icao/card_channel.hpp"
#include "platform/icao/secure_messaging.hpp"
#include "platform/icao/sm_crypto.hpp"

namespace ardenlume::devkit {

struct VirtualChipQuirks {
  bool refusesExtendedLength = false;        // READ BINARY with an extended length: 6700
  bool maxReadLength192 = false;             // READ BINARY asking more than 192 bytes: 6700
  bool plainStatusWords = false;             // wrong-length and unknown-command answers leave secure messaging out
  bool requiresApplicationBeforeBac = false; // GET CHALLENGE before the application is selected: 6985
  bool chipAuthenticationFails = false;      // chip authentication answers 6F00 and drops the session
  bool internalAuthenticateEmptyForExtended = false;  // nothing for an extended length
  bool internalAuthenticateCutForShort = false;       // a signature cut short for a short length
  // Not a real chip's way: files and active authentication open without
  // access control, so that a read can be measured without secure messaging.
  bool filesOpenWithoutAccessControl = false;
};

struct VirtualChipStatistics {
  std::size_t commands = 0;
  std::size_t protectedCommands = 0;
  // Every command as the chip understood it, secure messaging removed.
  std::vector<Bytes> plainCommands;
};

class VirtualChip {
 public:
  explicit VirtualChip(ChipFixture fixture, std::string accessKey, VirtualChipQuirks quirks = {});
  ~VirtualChip();
  VirtualChip(const VirtualChip&) = delete;
  VirtualChip& operator=(const VirtualChip&) = delete;

  // One command APDU in, the response APDU out.
  [[nodiscard]] Bytes process(const Bytes& command);
  // Power cycle: selection and sessions are gone.
  void reset();

  [[nodiscard]] const ChipFixture& fixture() const { return fixture_; }
  [[nodiscard]] const VirtualChipStatistics& statistics() const { return statistics_; }
  // The session the chip's answers are protected in; null before access
  // control. Lets a test forge an answer the reader will take as the chip's.
  [[nodiscard]] const icao::SecureMessaging* secureMessaging() const;
  // An answer-to-reset of a contactless ISO 14443-4 card.
  [[nodiscard]] static Bytes answerToReset();

 private:
  struct State;
  [[nodiscard]] icao::ResponseApdu paceStep(const icao::CommandApdu& command);
  [[nodiscard]] icao::ResponseApdu chipAuthentication(const Bytes& terminalKey, icao::SmCipher cipher,
                                                      bool generalAuthenticate);
  ChipFixture fixture_;
  std::string accessKey_;
  VirtualChipQuirks quirks_;
  VirtualChipStatistics statistics_;
  std::unique_ptr<State> state_;
};

// The fixture chip for an options set, with its own access key.
[[nodiscard]] std::shared_ptr<VirtualChip> makeVirtualChip(const ChipFixtureOptions& options = {},
                                                           VirtualChipQuirks quirks = {});

// The chip on the reader's side of an in-process line, present from the
// start. After `removeAfter` commands the card is gone (connectionError).
class VirtualChipChannel final : public icao::CardTerminal {
 public:
  explicit VirtualChipChannel(std::shared_ptr<VirtualChip> chip) : chip_(std::move(chip)) {}
  [[nodiscard]] ChipResult<Bytes> transmit(const Bytes& command) override;
  [[nodiscard]] std::optional<ChipReaderError> waitForCard() override;
  void cancel() override { cancelled_ = true; }
  void removeAfter(std::size_t commands) { removeAfter_ = commands; }
  [[nodiscard]] std::size_t transmitted() const { return transmitted_; }

 private:
  std::shared_ptr<VirtualChip> chip_;
  std::optional<std::size_t> removeAfter_;
  std::size_t transmitted_ = 0;
  std::atomic<bool> cancelled_{false};
};

}  // namespace ardenlume::devkit
