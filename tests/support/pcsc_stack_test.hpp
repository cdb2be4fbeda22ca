#pragma once
// The base of the tests that read through the whole PC/SC line (libpcsclite,
// pcscd, the vpcd driver and a virtual chip on its TCP port): pcscd is brought
// up once per suite and every test starts and ends with an empty reader.

#include <gtest/gtest.h>

#include "devkit/vpcd_card.hpp"
#include "support/pcscd_service.hpp"

namespace ardenlume::testing {

class PcscStackTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // pcscd polls the virtual reader: a card put in or taken out shows a moment later.
  static bool waitForCard(bool present);
  // Puts `card` on the reader and waits until pcscd sees it.
  static bool insert(devkit::VpcdCard& card);

 private:
  static PcscdService* service_;
  static bool available_;
};

}  // namespace ardenlume::testing
