// The whole line to a chip: the kit's chip reader, libpcsclite, pcscd, the
// vpcd virtual reader driver and the virtual chip on its TCP port.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "ardenlume/platform/main_run_loop.hpp"
#include "devkit/virtual_chip.hpp"
#include "devkit/vpcd_card.hpp"
#include "passport/chip_reader_error.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/nfc_view_display_message.hpp"
#include "platform/icao/icao_chip_reader.hpp"
#include "platform/icao/pcsc_card_channel.hpp"
#include "support/pcsc_stack_test.hpp"

namespace ardenlume {
namespace {

using devkit::ChipFixtureOptions;

// Compared as a list with the ids in the model's iteration order, so the order counts here as well
// as the membership.
const std::vector<DataGroupId> kAllGroups = {DataGroupId::COM,  DataGroupId::DG1,  DataGroupId::DG2, DataGroupId::DG11,
                                             DataGroupId::DG12, DataGroupId::DG14, DataGroupId::DG15, DataGroupId::SOD};

// One pairing of what the chip offers (`pace`, `chipAuthentication`) with what the reader is told
// (`skipPACE`). The name goes into failure messages.
struct FullReadCase {
  const char* name;
  devkit::PaceProtocol pace;
  bool chipAuthentication;
  bool skipPACE;
};

class PcscFullStack : public testing::PcscStackTest {
 protected:
  // What one read left behind. `completed` stays false when the time limit passed first, so tests
  // check it before they look at `outcome`.
  struct Outcome {
    bool completed = false;
    platform::ChipReadOutcome outcome;
    std::vector<std::string> sheetTexts;
  };

  // Reads through pcscd with `accessKey` (the fixture's own when empty);
  // `during` runs on the main loop right after the read started.
  Outcome read(const std::string& accessKey, std::shared_ptr<std::string> masterList, bool skipPACE = true,
               std::function<void(icao::IcaoChipReader&)> during = {}) {
    // Each read has its own loop and reader, so nothing queued by an earlier one can run here.
    auto loop = std::make_shared<platform::MainRunLoop>();
    auto reader = icao::makePcscChipReader(loop, testing::kVirtualReader);
    platform::ChipReadOptions options;
    options.accessKey = accessKey;
    options.skipPACE = skipPACE;
    if (masterList) {
      // The options take a path, not the PEM text, so the list goes through a file whose path is
      // remembered for `TearDown`.
      masterListFile_ = std::filesystem::temp_directory_path() /
                        ("ardenlume-pcsc-master-list-" + std::to_string(::getpid()) + ".pem");
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the read starts.
      std::ofstream(masterListFile_) << *masterList;
      options.masterListURL = masterListFile_;
    }
    // The handler shares ownership of the list and its mutex, so a copy of it that outlives this
    // call still has valid targets, and calls from another thread are serialised.
    auto texts = std::make_shared<std::vector<std::string>>();
    auto mutex = std::make_shared<std::mutex>();
    options.displayMessageHandler = [texts, mutex](const NFCViewDisplayMessage& message) -> std::optional<std::string> {
      std::lock_guard lock(*mutex);
      texts->push_back(message.description());
      return std::nullopt;
    };
    Outcome outcome;
    // The handle must be held until the loop has finished: once it is released the completion no
    // longer comes, as the last test shows.
    auto handle = reader->read(options, [&](platform::ChipReadOutcome result) {
      outcome.completed = true;
      outcome.outcome = std::move(result);
    });
    // Runs before the loop is pumped, so a sleep in `during` holds up the main loop and a
    // completion is seen no sooner than the wait below.
    if (during) during(*reader);
    // A timeout leaves `completed` false, which the callers assert on.
    loop->runUntil([&] { return outcome.completed; }, std::chrono::seconds(60));
    std::lock_guard lock(*mutex);
    outcome.sheetTexts = *texts;
    return outcome;
  }

  static std::vector<DataGroupId> groups(const NFCPassportModel& model) {
    std::vector<DataGroupId> ids;
    for (const auto& [id, group] : model.dataGroupsRead) ids.push_back(id);
    return ids;
  }

  void expectFullRead(const FullReadCase& c);

  void TearDown() override {
    // With an error code, a file that has already gone does not throw during teardown.
    std::error_code ec;
    if (!masterListFile_.empty()) std::filesystem::remove(masterListFile_, ec);
    testing::PcscStackTest::TearDown();
  }

  // Empty unless a read was given a master list.
  std::filesystem::path masterListFile_;
};

// One card per test: pcscd sees a card only once its earlier one has gone.
void PcscFullStack::expectFullRead(const FullReadCase& c) {
  ChipFixtureOptions fixture;
  fixture.pace = c.pace;
  fixture.chipAuthentication = c.chipAuthentication;
  auto chip = devkit::makeVirtualChip(fixture);
  // The card lives to the end of this function, so it stays available for the whole read.
  devkit::VpcdCard card(chip);
  ASSERT_TRUE(insert(card)) << c.name;
  // The chip's own master list goes to the reader, because the checks below expect the document
  // signing certificate to be verified.
  const Outcome result =
      read(devkit::fixtureAccessKey(fixture), std::make_shared<std::string>(chip->fixture().masterListPem), c.skipPACE);
  ASSERT_TRUE(result.completed) << c.name;
  // The error is dereferenced in the failure message alone; the streamed part is not evaluated
  // when a model is present.
  ASSERT_TRUE(result.outcome.model) << c.name << ": " << result.outcome.error->localizedDescription();
  const NFCPassportModel& model = *result.outcome.model;
  EXPECT_EQ(groups(model), kAllGroups) << c.name;
  EXPECT_TRUE(model.passportCorrectlySigned) << c.name;
  EXPECT_TRUE(model.passportDataNotTampered) << c.name;
  EXPECT_TRUE(model.documentSigningCertificateVerified) << c.name;
  EXPECT_TRUE(model.activeAuthenticationPassed) << c.name;
  // The expected status follows the case: `notDone` for the BAC case, which skips PACE, and
  // `success` for the other.
  EXPECT_EQ(model.PACEStatus, c.skipPACE ? PassportAuthenticationStatus::notDone : PassportAuthenticationStatus::success)
      << c.name;
  EXPECT_EQ(model.chipAuthenticationStatus,
            c.chipAuthentication ? PassportAuthenticationStatus::success : PassportAuthenticationStatus::notDone)
      << c.name;
  // Fatal, because `front()` and `back()` on an empty list are undefined.
  ASSERT_FALSE(result.sheetTexts.empty());
  EXPECT_EQ(result.sheetTexts.front(), "Hold your iPhone near an NFC enabled document.") << c.name;
  EXPECT_EQ(result.sheetTexts.back(), "Document read successfully") << c.name;
}

TEST_F(PcscFullStack, ReadsEveryFileWithBacAndPassesPassiveAndActiveAuthentication) {
  // In field order: no PACE on the chip, no chip authentication, and a reader told to skip PACE.
  // Both statuses must therefore end as `notDone`, with active authentication still passing.
  expectFullRead({"BAC", devkit::PaceProtocol::none, false, true});
}

TEST_F(PcscFullStack, ReadsWithPaceAndChipAuthentication) {
  // Here the chip offers both and the reader does not skip, so both statuses must be `success`.
  expectFullRead({"PACE ECDH generic mapping AES with chip authentication", devkit::PaceProtocol::ecdhAes128, true, false});
}

TEST_F(PcscFullStack, AWrongAccessKeyFailsAuthentication) {
  auto chip = devkit::makeVirtualChip();
  devkit::VpcdCard card(chip);
  ASSERT_TRUE(insert(card));
  // A null master list leaves `masterListURL` unset; this test is about the access step.
  const Outcome result = read("L898902C<369080619406237", nullptr);
  ASSERT_TRUE(result.completed);
  ASSERT_TRUE(result.outcome.error);
  EXPECT_EQ(result.outcome.error->kind, ChipReaderErrorKind::authenticationFailed);
  EXPECT_EQ(result.sheetTexts.back(), "Authentication Failed. ");
}

TEST_F(PcscFullStack, ACardRemovedMidReadIsAConnectionError) {
  auto chip = devkit::makeVirtualChip();
  devkit::VpcdCard card(chip);
  // Set before the card goes in, so the limit already holds when the reader first talks to it.
  card.removeAfter(12);
  ASSERT_TRUE(insert(card));
  const Outcome result = read(devkit::fixtureAccessKey(), nullptr);
  ASSERT_TRUE(result.completed);
  ASSERT_TRUE(result.outcome.error);
  EXPECT_EQ(result.outcome.error->kind, ChipReaderErrorKind::connectionError);
  EXPECT_EQ(result.sheetTexts.back(), "Connection error. Please try again.");
}

TEST_F(PcscFullStack, CancellingWhileWaitingForACardIsTheUsersCancel) {
  // No card is inserted, so the read has nothing to finish with and stays waiting until it is
  // cancelled.
  const Outcome result = read(devkit::fixtureAccessKey(), nullptr, true, [](icao::IcaoChipReader& reader) {
    // Gives the read time to get under way. This blocks the main thread, and the cancel is issued
    // before the loop is pumped.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reader.cancelCurrentRead();
  });
  ASSERT_TRUE(result.completed);
  ASSERT_TRUE(result.outcome.error);
  EXPECT_EQ(result.outcome.error->kind, ChipReaderErrorKind::userCanceled);
}

TEST_F(PcscFullStack, AReleasedHandleNeverCompletes) {
  // Set up by hand, because the `read` helper holds its handle until the outcome arrives.
  auto loop = std::make_shared<platform::MainRunLoop>();
  auto reader = icao::makePcscChipReader(loop, testing::kVirtualReader);
  bool completed = false;
  {
    platform::ChipReadOptions options;
    options.accessKey = devkit::fixtureAccessKey();
    // The handle goes at the closing brace, 200 ms into the read; `completed` sits outside the
    // block because the callback refers to it.
    auto handle = reader->read(options, [&](platform::ChipReadOutcome) { completed = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  // The condition is never true, so the loop is pumped for the full half second and a late
  // completion would get its chance to run.
  loop->runUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_FALSE(completed);
}

}  // namespace
}  // namespace ardenlume
