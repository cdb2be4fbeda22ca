/*
 * Builds chips in memory, loads their files into a passport model, and checks how the model judges
 * signatures over a challenge for an RSA and an elliptic curve key. Storing the files comes first,
 * since the outcome depends on what the model holds; the fixture then signs, and the model
 * verifies. Outcomes are read from the model's flag, its numeric result and the log lines captured
 * around the call.
 */
#include <gtest/gtest.h>
#include <openssl/err.h>

#include "chip_test_bytes.hpp"
#include "devkit/chip_fixture.hpp"
#include "passport/nfc_passport_model.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using devkit::ActiveAuthenticationKeyType;

const Bytes kChallenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

// Construction stores each fixture file in the model, so a test starts with a loaded chip. The
// check inside is an EXPECT because gtest's ASSERT macros cannot be used in a constructor; a
// refused file is reported and the test goes on.
struct Chip {
  devkit::ChipFixture fixture;
  NFCPassportModel model;

  explicit Chip(ActiveAuthenticationKeyType key) : fixture(devkit::buildChipFixture({.activeAuthenticationKey = key})) {
    for (const auto& file : fixture.files()) EXPECT_TRUE(storeChipFile(model, testing::fileIdOf(file), file).ok());
  }
};

TEST(ActiveAuthenticationTest, RsaWithEitherTrailerPasses) {
  for (std::uint8_t trailer : {0xBC, 0x34, 0x35, 0x36, 0x38}) {
    // The capture and the chip are new for each trailer, so the counts of 1 below cannot include
    // lines from an earlier pass.
    testing::LogCapture log;
    Chip chip(ActiveAuthenticationKeyType::rsa);
    const auto signature = chip.fixture.activeAuthenticationSignature(kChallenge, trailer);
    chip.model.checkActiveAuthentication(kChallenge, signature);
    EXPECT_TRUE(chip.model.activeAuthenticationPassed) << int(trailer);
    EXPECT_EQ(chip.model.activeAuthenticationResult(), 1);
    EXPECT_EQ(chip.model.activeAuthenticationChallenge, kChallenge);
    EXPECT_EQ(chip.model.activeAuthenticationSignature, signature);
    EXPECT_EQ(log.count("Active Authentication (RSA) successful"), 1);
    EXPECT_EQ(log.count("Active Authentication"), 1);
    EXPECT_EQ(log.count("   challange - 0123456789ABCDEF"), 1);
    EXPECT_EQ(log.count("   signature - " + hexUpper(signature)), 1);
  }
}

TEST(ActiveAuthenticationTest, RsaWithAnotherChallengeFails) {
  testing::LogCapture log;
  Chip chip(ActiveAuthenticationKeyType::rsa);
  Bytes other = kChallenge;
  // 0x01 becomes 0xFE while the length stays 8. The signature still covers the original challenge,
  // so it can be recovered and only the hash comparison fails, which the log text below pins down.
  other[0] ^= 0xFF;
  chip.model.checkActiveAuthentication(other, chip.fixture.activeAuthenticationSignature(kChallenge, 0x34));
  EXPECT_FALSE(chip.model.activeAuthenticationPassed);
  EXPECT_EQ(chip.model.activeAuthenticationResult(), 0);
  EXPECT_EQ(log.count("Error verifying Active Authentication RSA signature - Hash doesn't match"), 1);
  EXPECT_EQ(chip.model.electronicResult()->forgeryResult->isActiveAuthenticated, 0);
}

TEST(ActiveAuthenticationTest, RsaWithGarbageFailsWithoutCrashing) {
  Chip chip(ActiveAuthenticationKeyType::rsa);
  // One chip serves all five inputs, from empty to 300 bytes. Either log text is accepted because
  // the stage that rejects an input depends on its bytes.
  for (const auto& signature : std::vector<Bytes>{{}, {0x01}, Bytes(128, 0x00), Bytes(128, 0xFF), Bytes(300, 0x42)}) {
    testing::LogCapture log;
    chip.model.checkActiveAuthentication(kChallenge, signature);
    EXPECT_FALSE(chip.model.activeAuthenticationPassed);
    EXPECT_TRUE(log.contains("Error verifying Active Authentication RSA signature - ") ||
                log.contains("Error identifying Active Authentication RSA message digest hash algorithm"))
        << signature.size();
  }
}

// A failure is logged with its own reason, never with an error an earlier
// step (here a security object the chip model refused) left behind.
TEST(ActiveAuthenticationTest, FailureTextIsItsOwnAfterARejectedSecurityObject) {
  const Bytes signature(300, 0x42);  // longer than the key: the recovery fails
  auto failureLines = [&signature](bool rejectedSodFirst) {
    Chip chip(ActiveAuthenticationKeyType::rsa);
    if (rejectedSodFirst) {
      // The inner 0x30 0x84 announces a four-byte length of 0x7FFFFFFF, but no content follows it.
      const Bytes damagedSod = {0x77, 0x06, 0x30, 0x84, 0x7F, 0xFF, 0xFF, 0xFF};
      EXPECT_FALSE(storeChipFile(chip.model, DataGroupId::SOD, damagedSod).ok());
      EXPECT_NE(ERR_peek_error(), 0u) << "the refusal leaves its error queued";
    }
    // Capturing starts after the refusal, so the returned messages come from the signature check
    // alone. Clearing the error queue afterwards keeps one run from affecting the next.
    testing::LogCapture log(LogLevel::error);
    chip.model.checkActiveAuthentication(kChallenge, signature);
    ERR_clear_error();
    return log.messages();
  };
  const auto clean = failureLines(false);
  ASSERT_EQ(clean.size(), 1u);
  EXPECT_TRUE(clean[0].starts_with("Error verifying Active Authentication RSA signature - ")) << clean[0];
  EXPECT_EQ(failureLines(true), clean);
}

TEST(ActiveAuthenticationTest, EcdsaOnBrainpoolWithPlainSignaturePasses) {
  testing::LogCapture log;
  Chip chip(ActiveAuthenticationKeyType::ecBrainpoolP256r1);
  const auto signature = chip.fixture.activeAuthenticationSignature(kChallenge);
  // A plain signature is r followed by s, 32 bytes each on a 256-bit curve.
  ASSERT_EQ(signature.size(), 64u);
  chip.model.checkActiveAuthentication(kChallenge, signature);
  EXPECT_TRUE(chip.model.activeAuthenticationPassed);
  EXPECT_EQ(log.count("Active Authentication (ECDSA) successful"), 1);

  Bytes tampered = signature;
  // Byte 40 lies in the second half, so one bit of s changes. The model has just passed, which
  // means the flag has to be reset by the failing call.
  tampered[40] ^= 0x01;
  chip.model.checkActiveAuthentication(kChallenge, tampered);
  EXPECT_FALSE(chip.model.activeAuthenticationPassed);
  EXPECT_EQ(log.count("Error verifying Active Authentication ECDSA signature"), 1);
  chip.model.checkActiveAuthentication(kChallenge, {0x01, 0x02, 0x03});
  EXPECT_FALSE(chip.model.activeAuthenticationPassed);
}

TEST(ActiveAuthenticationTest, WithoutDG15NothingIsPossible) {
  NFCPassportModel model;
  model.checkActiveAuthentication(kChallenge, Bytes(64, 0x01));
  EXPECT_FALSE(model.activeAuthenticationPassed);
  EXPECT_EQ(model.activeAuthenticationChallenge, kChallenge);
  // The result has three states: 1 for passed, 0 for failed and -1 when no check could be made.
  // The challenge is recorded even in the last case.
  EXPECT_EQ(model.activeAuthenticationResult(), -1);
}

}  // namespace
}  // namespace ardenlume
