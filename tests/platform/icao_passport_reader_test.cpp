// Reading the virtual chip in process: access control, every file COM lists,
// chip and active authentication, and the ways real chips differ.

#include <gtest/gtest.h>

#include "devkit/virtual_chip.hpp"
#include "passport/master_list.hpp"
#include "platform/icao/passport_reader.hpp"

namespace ardenlume::icao {
namespace {

using devkit::ChipFixtureOptions;
using devkit::PaceProtocol;
using devkit::VirtualChipQuirks;

// Compared element by element with the ids in the order the model iterates over them, so the order
// of this list matters as well as its contents.
const std::vector<DataGroupId> kAllGroups = {DataGroupId::COM,  DataGroupId::DG1,  DataGroupId::DG2, DataGroupId::DG11,
                                             DataGroupId::DG12, DataGroupId::DG14, DataGroupId::DG15, DataGroupId::SOD};

// Everything a test may inspect after a read. The chip is kept so that its fixture data and
// command counts can be compared with what the reader returned. The result starts as an error and
// therefore holds no model until a read has succeeded.
struct Read {
  std::shared_ptr<devkit::VirtualChip> chip;
  ChipResult<std::shared_ptr<NFCPassportModel>> result = ChipReaderError{};
  std::vector<NFCViewDisplayMessage> messages;
  PassportReadStatistics statistics;
};

// Runs one complete read: builds the chip, connects a channel, sets the options and lets
// PassportReader work through it. With the default arguments PACE is skipped, so access control is
// by BAC, with the fixture's own key and a card that stays in place. The channel and reader end
// with this function; the chip, result, messages and statistics are handed back in Read.
Read readChip(const ChipFixtureOptions& fixture, VirtualChipQuirks quirks = {}, bool skipPACE = true,
              std::string accessKey = {}, std::optional<std::size_t> removeAfter = std::nullopt) {
  Read read;
  read.chip = devkit::makeVirtualChip(fixture, quirks);
  devkit::VirtualChipChannel channel(read.chip);
  if (removeAfter) channel.removeAfter(*removeAfter);
  PassportReadOptions options;
  // An empty string means the key that matches the fixture; a test that wants authentication to
  // fail passes its own.
  options.mrzKey = accessKey.empty() ? devkit::fixtureAccessKey(fixture) : accessKey;
  options.skipPACE = skipPACE;
  // The trusted certificates come from the same fixture as the chip, so its document signing
  // certificate can be verified. Without them the certificate check in expectCompleteRead would
  // have nothing to build on.
  options.masterList = std::make_shared<MasterList>(*MasterList::fromPem(read.chip->fixture().masterListPem));
  PassportReader reader(channel, options, secureRandomBytes,
                        [&](const NFCViewDisplayMessage& message) { read.messages.push_back(message); });
  read.result = reader.read();
  // Taken after read() has returned, so that the figures cover the whole run.
  read.statistics = reader.statistics();
  return read;
}

std::vector<DataGroupId> groupsRead(const NFCPassportModel& model) {
  std::vector<DataGroupId> ids;
  for (const auto& [id, group] : model.dataGroupsRead) ids.push_back(id);
  return ids;
}

// What every complete read of the fixture must show.
void expectCompleteRead(const Read& read, const std::string& label) {
  // A failed ASSERT leaves only this helper, not the test that called it. Callers that go on to
  // use the model in a loop therefore check read.result again before dereferencing it.
  ASSERT_TRUE(read.result) << label << ": " << read.result.error().localizedDescription();
  const NFCPassportModel& model = **read.result;
  EXPECT_EQ(groupsRead(model), kAllGroups) << label;
  // Compares the stored bytes with the fixture's data group 2, so a file put together wrongly from
  // its blocks is caught even if its id is present.
  EXPECT_EQ(model.dataGroupsRead.at(DataGroupId::DG2)->data, read.chip->fixture().dataGroups.at(2)) << label;
  EXPECT_TRUE(model.passportCorrectlySigned) << label;
  EXPECT_TRUE(model.documentSigningCertificateVerified) << label;
  EXPECT_TRUE(model.passportDataNotTampered) << label;
  EXPECT_TRUE(model.verificationErrors.empty()) << label;
  EXPECT_TRUE(model.activeAuthenticationPassed) << label;
  EXPECT_EQ(model.activeAuthenticationChallenge.size(), 8u) << label;
  EXPECT_EQ(model.documentNumber(), "L898902C") << label;
  EXPECT_EQ(model.lastName(), "ERIKSSON") << label;
}

// The default fixture and arguments give the baseline: access by BAC, with PACE and chip
// authentication both left at notDone.
TEST(PassportReader, ReadsEveryListedFileWithBacAndPassesPassiveAndActiveAuthentication) {
  const Read read = readChip({});
  expectCompleteRead(read, "BAC");
  const NFCPassportModel& model = **read.result;
  EXPECT_EQ(model.BACStatus, PassportAuthenticationStatus::success);
  EXPECT_EQ(model.PACEStatus, PassportAuthenticationStatus::notDone);
  EXPECT_EQ(model.chipAuthenticationStatus, PassportAuthenticationStatus::notDone);
  // Everything after access control went through secure messaging.
  EXPECT_EQ(read.chip->statistics().commands - read.chip->statistics().protectedCommands, 3u);
}

TEST(PassportReader, AccessControlAndChipAuthenticationVariants) {
  struct Case {
    const char* name;
    PaceProtocol pace;
    bool chipAuthentication;
    bool skipPACE;
    PassportAuthenticationStatus bac, paceStatus, ca;
  };
  using S = PassportAuthenticationStatus;
  // BAC and PACE exclude each other in the expectations: where PACE succeeds, BAC stays notDone,
  // and where PACE is skipped or the chip offers none, BAC takes its place. Chip authentication is
  // expected only where the fixture enables it, after either kind of access control.
  const Case cases[] = {
      {"PACE ECDH AES", PaceProtocol::ecdhAes128, false, false, S::notDone, S::success, S::notDone},
      {"PACE ECDH 3DES", PaceProtocol::ecdh3des, false, false, S::notDone, S::success, S::notDone},
      {"PACE DH AES", PaceProtocol::dhAes128, false, false, S::notDone, S::success, S::notDone},
      {"PACE DH 3DES", PaceProtocol::dh3des, false, false, S::notDone, S::success, S::notDone},
      {"PACE offered but skipped", PaceProtocol::ecdhAes128, false, true, S::success, S::notDone, S::notDone},
      {"BAC with chip authentication", PaceProtocol::none, true, true, S::success, S::notDone, S::success},
      {"PACE with chip authentication", PaceProtocol::ecdhAes128, true, false, S::notDone, S::success, S::success},
      {"PACE wanted, chip offers none", PaceProtocol::none, false, false, S::success, S::notDone, S::notDone},
  };
  for (const auto& c : cases) {
    ChipFixtureOptions fixture;
    fixture.pace = c.pace;
    fixture.chipAuthentication = c.chipAuthentication;
    const Read read = readChip(fixture, {}, c.skipPACE);
    expectCompleteRead(read, c.name);
    // The helper has already recorded the failure; moving on keeps the remaining cases running.
    if (!read.result) continue;
    EXPECT_EQ((*read.result)->BACStatus, c.bac) << c.name;
    EXPECT_EQ((*read.result)->PACEStatus, c.paceStatus) << c.name;
    EXPECT_EQ((*read.result)->chipAuthenticationStatus, c.ca) << c.name;
  }
}

TEST(PassportReader, EveryChipQuirkIsReadToTheEnd) {
  struct Case {
    const char* name;
    VirtualChipQuirks quirks;
    bool chipAuthentication;
    PassportAuthenticationStatus ca;
    std::size_t blockSize;
  };
  using S = PassportAuthenticationStatus;
  // The last column is the block size the reader must have settled on: 65536 where extended
  // lengths work, 256 where the chip refuses them, and 192 where it answers nothing longer. A
  // failed chip authentication must not end the read: that case still has to pass
  // expectCompleteRead, and only its status differs.
  const Case cases[] = {
      {"plain chip", {}, false, S::notDone, 65536},
      {"no extended length", {.refusesExtendedLength = true}, false, S::notDone, 256},
      {"nothing above 192", {.maxReadLength192 = true}, false, S::notDone, 192},
      {"plain wrong-length answers under secure messaging",
       {.refusesExtendedLength = true, .plainStatusWords = true}, false, S::notDone, 256},
      {"application before BAC", {.requiresApplicationBeforeBac = true}, false, S::notDone, 65536},
      {"chip authentication fails", {.chipAuthenticationFails = true}, true, S::failed, 65536},
      {"internal authenticate empty for an extended length", {.internalAuthenticateEmptyForExtended = true}, false,
       S::notDone, 65536},
      {"internal authenticate cut for a short length",
       {.refusesExtendedLength = true, .internalAuthenticateCutForShort = true}, false, S::notDone, 256},
  };
  for (const auto& c : cases) {
    ChipFixtureOptions fixture;
    fixture.chipAuthentication = c.chipAuthentication;
    const Read read = readChip(fixture, c.quirks);
    expectCompleteRead(read, c.name);
    if (!read.result) continue;
    EXPECT_EQ((*read.result)->chipAuthenticationStatus, c.ca) << c.name;
    EXPECT_EQ(read.statistics.blockSize, c.blockSize) << c.name;
  }
}

TEST(PassportReader, AnEllipticCurveActiveAuthenticationKeyPasses) {
  ChipFixtureOptions fixture;
  // Only the key type changes; that the signature was accepted is checked by
  // activeAuthenticationPassed in expectCompleteRead.
  fixture.activeAuthenticationKey = devkit::ActiveAuthenticationKeyType::ecBrainpoolP256r1;
  expectCompleteRead(readChip(fixture), "ECDSA");
}

TEST(PassportReader, AWrongAccessKeyFailsAuthentication) {
  struct Case {
    const char* name;
    PaceProtocol pace;
    bool skipPACE;
  };
  const Case cases[] = {{"BAC", PaceProtocol::none, true}, {"PACE", PaceProtocol::ecdhAes128, false}};
  for (const auto& c : cases) {
    ChipFixtureOptions fixture;
    fixture.pace = c.pace;
    // The explicit key replaces the fixture's own. Both kinds of access control must report the
    // mismatch as the same error kind.
    const Read read = readChip(fixture, {}, c.skipPACE, "L898902C<369080619406237");
    ASSERT_FALSE(read.result) << c.name;
    EXPECT_EQ(read.result.error().kind, ChipReaderErrorKind::authenticationFailed) << c.name;
  }
}

TEST(PassportReader, ACardRemovedMidReadIsAConnectionError) {
  // The empty access key selects the matching one, so the failure comes from the removal, set here
  // with a count of 12, and not from authentication.
  const Read read = readChip({}, {}, true, {}, 12);
  ASSERT_FALSE(read.result);
  EXPECT_EQ(read.result.error().kind, ChipReaderErrorKind::connectionError);
}

TEST(PassportReader, ReportsAuthenticationEachFileAndTheEndToTheSheet) {
  const Read read = readChip({});
  std::vector<std::string> texts;
  for (const auto& message : read.messages) {
    const std::string text = message.description();
    // Neighbouring messages with the same text are collapsed, so a repeated progress step counts
    // once. A text that returns later, after a different one, is kept.
    if (texts.empty() || texts.back() != text) texts.push_back(text);
  }
  auto has = [&](const std::string& text) { return std::find(texts.begin(), texts.end(), text) != texts.end(); };
  EXPECT_EQ(texts.front(), NFCViewDisplayMessage::authenticatingWithPassport(0).description());
  // Each of these files must reach 100 percent at some point. The search ignores position, so the
  // order of the files is left open; only the first and last messages are fixed.
  for (auto id : {DataGroupId::COM, DataGroupId::DG1, DataGroupId::DG2, DataGroupId::SOD}) {
    EXPECT_TRUE(has(NFCViewDisplayMessage::readingDataGroupProgress(id, 100).description())) << name(id);
  }
  EXPECT_EQ(texts.back(), "Document read successfully");
}

}  // namespace
}  // namespace ardenlume::icao
