/*
 * Shares one PcscdService among the tests of a suite and polls the virtual reader until its card
 * state is the one wanted. The suite's set-up only records whether the service came up; each
 * test's SetUp asserts it, so the failure is reported by the tests.
 */
#include "support/pcsc_stack_test.hpp"

#include <chrono>
#include <thread>

#include "platform/icao/pcsc_card_channel.hpp"

namespace ardenlume::testing {

PcscdService* PcscStackTest::service_ = nullptr;
bool PcscStackTest::available_ = false;

void PcscStackTest::SetUpTestSuite() {
  service_ = new PcscdService();
  available_ = service_->ensureRunning();
}

void PcscStackTest::TearDownTestSuite() {
  delete service_;
  service_ = nullptr;
}

void PcscStackTest::SetUp() {
  ASSERT_TRUE(available_) << "pcscd with the vpcd reader did not come up";
  ASSERT_TRUE(waitForCard(false)) << "a card from an earlier test is still on the reader";
}

void PcscStackTest::TearDown() { (void)waitForCard(false); }

// Looks every 50 ms and gives up after 10 seconds.
bool PcscStackTest::waitForCard(bool present) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (icao::PcscCardChannel::cardPresent(kVirtualReader) == present) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A failed insertion returns at once without waiting.
bool PcscStackTest::insert(devkit::VpcdCard& card) { return card.insert() && waitForCard(true); }

}  // namespace ardenlume::testing
