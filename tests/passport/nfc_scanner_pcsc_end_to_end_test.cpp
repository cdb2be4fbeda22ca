// The chip-reading screen on the whole PC/SC line: the screen's read goes
// through the kit's chip reader, libpcsclite, pcscd and vpcd to the virtual
// chip, and the reader's failures reach the screen's delegate as the flow
// sees them.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "devkit/virtual_chip.hpp"
#include "extensions/instantiate.hpp"
#include "passport/nfc_scanner_view_controller.hpp"
#include "passport/passport_scanner_storyboard.hpp"
#include "platform/date_format.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/icao/icao_chip_reader.hpp"
#include "support/log_capture.hpp"
#include "support/pcsc_stack_test.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

class FirstOutcome final : public NFCScannerControllerDelegate {
 public:
  void didReadElectronicResult(NFCScannerControllerType&, std::shared_ptr<ElectronicResult>) override { ++results; }
  void didFailWithError(NFCScannerControllerType&, ArdenlumeError error) override { errors.push_back(error); }
  [[nodiscard]] bool reported() const { return results > 0 || !errors.empty(); }
  int results = 0;
  std::vector<ArdenlumeError> errors;
};

// The printed page of the fixture's passport (L898902C<, 1969-08-06, 1994-06-23).
std::shared_ptr<OpticalResult> fixturePassport(const std::string& documentNumber = "L898902C") {
  auto page = std::make_shared<OpticalResult>();
  page->documentType = "P";
  page->issuingState = "UTO";
  page->documentNumber = documentNumber;
  page->dateOfBirth = platform::parseDate("06/08/1969", "dd/MM/yyyy");
  page->dateOfExpiry = platform::parseDate("23/06/1994", "dd/MM/yyyy");
  return page;
}

class ChipScreenOnPcsc : public testing::PcscStackTest {
 protected:
  ChipScreenOnPcsc() {
    t.env->dispatcher = loop;
    t.env->clock = std::make_shared<platform::SystemClock>();
    t.env->ui = std::make_shared<platform::HeadlessUserInterface>(loop);
    t.env->chipReader = reader;
  }

  // Starts the screen's read of `page` on the main loop; `during` runs on the
  // test's thread meanwhile. Returns once the delegate heard of the read.
  void readOnScreen(std::shared_ptr<OpticalResult> page, const std::function<void()>& during = {}) {
    auto screen = instantiate<NFCScannerViewController>(passportScannerStoryboard(t.env));
    screen->scanResult = std::move(page);
    screen->scannerDelegate = outcome;
    screen->hmacKey = "key";
    loop->post([screen] { screen->startReading(); });
    loop->runPending();
    if (during) during();
    loop->runUntil([this] { return outcome->reported(); }, std::chrono::seconds(60));
  }

  void expectOneFailure(std::int64_t code, const std::string& text) {
    ASSERT_EQ(outcome->results, 0);
    ASSERT_EQ(outcome->errors.size(), 1u);
    EXPECT_EQ(outcome->errors[0].errorCode(), code);
    EXPECT_EQ(outcome->errors[0].localizedDescription(), text);
  }

  // Error lines that begin with the reader error's own text (a reason may follow).
  [[nodiscard]] int loggedReaderErrors(const std::string& text) const {
    int count = 0;
    for (const auto& message : log.messages()) count += message.rfind(text, 0) == 0 ? 1 : 0;
    return count;
  }

  testing::TestEnvironment t;
  std::shared_ptr<platform::MainRunLoop> loop = std::make_shared<platform::MainRunLoop>();
  std::shared_ptr<icao::IcaoChipReader> reader = icao::makePcscChipReader(loop, testing::kVirtualReader);
  std::shared_ptr<FirstOutcome> outcome = std::make_shared<FirstOutcome>();
  testing::LogCapture log{LogLevel::error};
};

// The reader's error is logged by the screen under its own description, so
// the kind the reader found shows beside what the flow is told.
TEST_F(ChipScreenOnPcsc, AWrongAccessKeyFailsAuthenticationAndTheScreenReportsNfcFailed) {
  auto chip = devkit::makeVirtualChip();
  devkit::VpcdCard card(chip);
  ASSERT_TRUE(insert(card));
  readOnScreen(fixturePassport("L898902C1"));
  expectOneFailure(-5, "NFC Failed");
  EXPECT_EQ(loggedReaderErrors("Access to the chip was refused"), 1);
}

TEST_F(ChipScreenOnPcsc, ACardRemovedMidReadIsAConnectionErrorAndTheScreenReportsNfcFailed) {
  auto chip = devkit::makeVirtualChip();
  devkit::VpcdCard card(chip);
  card.removeAfter(12);
  ASSERT_TRUE(insert(card));
  readOnScreen(fixturePassport());
  expectOneFailure(-5, "NFC Failed");
  EXPECT_EQ(loggedReaderErrors("Connection to the chip lost"), 1);
}

TEST_F(ChipScreenOnPcsc, CancellingWhileWaitingForACardReportsCanceled) {
  readOnScreen(fixturePassport(), [this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    reader->cancelCurrentRead();
  });
  expectOneFailure(-1, "The operation was canceled by the user");
  EXPECT_EQ(loggedReaderErrors("The user canceled the chip read"), 1);
}

}  // namespace
}  // namespace ardenlume
