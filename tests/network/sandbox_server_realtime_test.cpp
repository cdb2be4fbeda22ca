// The sandbox verification server answers the kit's own client end to end.

#include "devkit/chip_fixture.hpp"
#include "devkit/sandbox/sandbox_server.hpp"
#include "devkit/test_certificates.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "live_service_fixture.hpp"
#include "network/id_card_scanner_api_manager.hpp"
#include "network/initialization_api_manager.hpp"
#include "network/orv_matcher_api_manager.hpp"
#include "network/passport_scanner_api_manager.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

constexpr const char* kExchangeKey = "6b1f0c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d";

// Runs the real client against a sandbox server inside the test process. The sandbox is a member
// because SetUp needs its address, and being declared first it is destroyed last, after the
// service and the loop that use it.
class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings outlive a single test, so they are reset before the key is set and again in
    // TearDown. Client and sandbox must hold the same exchange key, or the signatures do not
    // match.
    ArdenlumeConfiguration().resetToDefaults();
    ArdenlumeConfiguration().keyExchangeKey = kExchangeKey;
    loop = std::make_shared<platform::MainRunLoop>();
    environment.dispatcher = loop;
    environment.clock = std::make_shared<platform::SystemClock>();
    // The client delivers completions through this loop, so nothing arrives until a test runs it,
    // which await does. The environment has to be filled before APIService::make receives it.
    environment.http = platform::makeCurlHttpClient(loop, {"Linux", "6.1.0", "x86_64"});
    service = std::make_shared<APIService>(
        APIService::make(ScannerConfiguration(sandbox.url(), "sandbox-test", std::nullopt), environment).value());
  }
  void TearDown() override { ArdenlumeConfiguration().resetToDefaults(); }

  // Runs the loop until the request's callback has filled the slot, then moves the value out, so a
  // slot should be awaited once. The two minutes are an upper bound; the wait ends as soon as the
  // value is there. Callbacks hold the slot by reference, so it must stay alive until they have
  // run.
  template <typename T>
  T await(std::optional<T>& slot) {
    EXPECT_TRUE(loop->runUntil([&] { return slot.has_value(); }, std::chrono::minutes(2)));
    return std::move(*slot);
  }

  // Checks the version first and then fetches the HMAC key that later requests are signed with. It
  // leaves two entries in the sandbox's call log, which tests that index the log must count. A
  // failed key request gives an empty string.
  std::string handshake() {
    std::optional<ArdenlumeNetworkResult<bool>> version;
    service->verifyWebService([&](auto r) { version.emplace(std::move(r)); });
    EXPECT_TRUE(await(version).isSuccess());
    std::optional<ArdenlumeNetworkResult<std::string>> key;
    InitializationAPIManager{service}.getHMACKey([&](auto r) { key.emplace(std::move(r)); });
    auto result = await(key);
    EXPECT_TRUE(result.isSuccess());
    return result.isSuccess() ? result.value() : "";
  }

  devkit::SandboxServer sandbox{kExchangeKey};
  std::shared_ptr<platform::MainRunLoop> loop;
  platform::Environment environment;
  std::shared_ptr<APIService> service;
};

TEST_F(SandboxTest, HandshakeThenPassportPageGivesTheFixtureHolder) {
  const auto key = handshake();
  // Stops here when the handshake failed, since its empty key has size 0.
  ASSERT_EQ(key.size(), 64u);
  const auto page = devkit::renderPassportPage(devkit::DocumentHolder{}, 4);
  std::optional<ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>> result;
  PassportScannerAPIManager{service, nullptr}.scanPassport(page, key, [&](auto r) { result.emplace(std::move(r)); });
  auto optical = await(result);
  ASSERT_TRUE(optical.isSuccess()) << optical.error().localizedDescription();
  const auto& r = *optical.value();
  EXPECT_EQ(r.documentType, "P");
  EXPECT_EQ(r.documentNumber, "L898902C3");
  EXPECT_EQ(r.fullName, "ANNA MARIA ERIKSSON");
  EXPECT_EQ(platform::formatDate(*r.dateOfBirth, "yyyy-MM-dd"), "1974-08-12");
  EXPECT_EQ(platform::formatDate(*r.dateOfExpiry, "yyyy-MM-dd"), "2032-04-15");
  EXPECT_TRUE(r.isEPassport);
  // 44 characters, a line feed and 44 more make 89.
  EXPECT_EQ(r.mrz->size(), 89u) << "two lines of 44";
  EXPECT_TRUE(r.faceImage);
  EXPECT_EQ(r.documentImage, page);

  const auto calls = sandbox.calls();
  // The handshake made calls 0 and 1, so the scan is call 2.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1].path, "/GetKey");
  EXPECT_EQ(calls[2].path, "/ClassifyCropDetectAndScanPassportNew");
  EXPECT_TRUE(calls[2].signatureValid);
  EXPECT_EQ(calls[2].fields.at(1), "sandbox-test");
}

TEST_F(SandboxTest, BadSignaturesAreRefusedWithStatusFalse) {
  // SetUp has already built the service, yet this change still leads to a refusal, so the key is
  // read when the request is made and not when the service is built. The sandbox keeps the
  // original key.
  ArdenlumeConfiguration().keyExchangeKey = "not-the-sandbox-key";
  std::optional<ArdenlumeNetworkResult<std::string>> key;
  InitializationAPIManager{service}.getHMACKey([&](auto r) { key.emplace(std::move(r)); });
  auto refused = await(key);
  ASSERT_FALSE(refused.isSuccess());
  EXPECT_EQ(refused.error().localizedDescription(), "Invalid signature");

  std::optional<ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>> front;
  // There was no handshake here, so the sandbox never issued this key. Unlike the key request,
  // which passes on the server's text, the scan reports the refusal as errorReadingDocument.
  IDCardScannerAPIManager{service}.scanFront(devkit::renderIdCardFront(devkit::DocumentHolder{}, 3), "made-up-key",
                                             [&](auto r) { front.emplace(std::move(r)); });
  EXPECT_EQ(await(front).error().kind(), ArdenlumeError::Case::errorReadingDocument);
  for (const auto& call : sandbox.calls()) EXPECT_FALSE(call.signatureValid) << call.path;
}

TEST_F(SandboxTest, IdentityCardAndMatchEndpointsAnswerFromTheFixture) {
  const auto key = handshake();
  std::optional<ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>> front;
  IDCardScannerAPIManager{service}.scanFront(devkit::renderIdCardFront(devkit::DocumentHolder{}, 3), key,
                                             [&](auto r) { front.emplace(std::move(r)); });
  auto card = await(front);
  ASSERT_TRUE(card.isSuccess());
  EXPECT_EQ(card.value()->documentNumber, "28463400123");
  EXPECT_EQ(platform::formatDate(*card.value()->dateOfExpiry, "yyyy-MM-dd"), "2032-04-15");

  std::optional<ArdenlumeNetworkResult<OrvMatcherICAOResponse>> match;
  // The first image is no photo at all and the match still succeeds, so the score and flags below
  // come from the sandbox's canned answer and not from a comparison. The second image is the face
  // cut from the card scanned above, which ties the two endpoints together.
  service->matchImageImageEnroll("not-a-photo", card.value()->faceImage, false, true, "QID_28463400123", key,
                                 [&](auto r) { match.emplace(std::move(r)); });
  auto biometric = OrvMatcherAPIManager{service}.mapMatchResult(await(match));
  ASSERT_TRUE(biometric.isSuccess());
  // 0.91 has no exact binary form, so the comparison allows a few units in the last place.
  EXPECT_FLOAT_EQ(biometric.value()->matchScore, 0.91f);
  EXPECT_TRUE(biometric.value()->isLive);
  EXPECT_EQ(biometric.value()->enrollmentMessage, "Enrolled QID_28463400123");
  EXPECT_TRUE(biometric.value()->enrollmentImage);
  EXPECT_TRUE(biometric.value()->capturedImage);
  EXPECT_EQ(biometric.value()->blurCompliance, true);
}

TEST_F(SandboxTest, TheVideoEnrolmentFormEnrolsTheUserItNames) {
  const auto key = handshake();
  const auto face = devkit::renderIdCardFront(devkit::DocumentHolder{}, 3);
  std::optional<ArdenlumeNetworkResult<OrvMatcherICAOResponse>> match;
  service->matchImageVideoEnroll("AAAA", face, false, true, false, "USER-7", key,
                                 [&](auto r) { match.emplace(std::move(r)); });
  auto biometric = OrvMatcherAPIManager{service}.mapMatchResult(await(match));
  ASSERT_TRUE(biometric.isSuccess());
  EXPECT_EQ(biometric.value()->enrollmentMessage, "Enrolled USER-7");
  EXPECT_FALSE(biometric.value()->blurCompliance) << "no compliance check was asked for";
  // await has returned by now, so the newest log entry is this match and not one of the handshake
  // calls.
  EXPECT_EQ(sandbox.calls().back().path, "/MatchImageVideoEnrollGetFrame");
  EXPECT_EQ(sandbox.calls().back().fields.size(), 8u);
}

TEST_F(SandboxTest, CertificateCheckVerifiesTheSignatureWithoutLineFeeds) {
  const auto key = handshake();
  // A signer under the sandbox's own CSCA is trusted; one from elsewhere is not.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {devkit::buildChipFixture().documentSignerPem, "true"},
      {devkit::makeCertificateAuthority("Document Signer").certificatePem, "false"},
  };
  for (const auto& [certificate, status] : cases) {
    std::optional<ArdenlumeNetworkResult<CertificateCheckResponse>> check;
    service->checkDocumentSigner(certificate, key, [&](auto r) { check.emplace(std::move(r)); });
    auto reply = await(check);
    ASSERT_TRUE(reply.isSuccess());
    // The status is text, not a bool. An untrusted certificate is still a successful reply that
    // says "false", so trust and request failure have to be told apart by the caller.
    EXPECT_EQ(reply.value().status, status);
    // Holds for both certificates: the signature covers the request and says nothing about whether
    // the signer is trusted.
    EXPECT_TRUE(sandbox.calls().back().signatureValid);
  }
}

}  // namespace
}  // namespace ardenlume

namespace ardenlume {
namespace {

// The real client with a virtual run loop: transfers run on the client's own
// thread, and their completions wait on the virtual main loop until the test
// drives it, so they arrive on the test's thread.
TEST(SandboxVirtualLoopTest, HandshakeCompletesOnTheVirtualMainLoopOnlyWhenItIsDriven) {
  // This test does not use SandboxTest, so it sets the exchange key itself and resets the settings
  // at its end.
  ArdenlumeConfiguration().keyExchangeKey = kExchangeKey;
  devkit::SandboxServer sandbox(kExchangeKey);
  testing::TestEnvironment test;
  // Replaces the client in the test environment before the service is made from it.
  test.env->http = platform::makeCurlHttpClient(test.loop, test.env->device);
  auto service = std::make_shared<APIService>(
      APIService::make(ScannerConfiguration(sandbox.url(), "virtual", std::nullopt), *test.env).value());
  std::optional<ArdenlumeNetworkResult<std::string>> key;
  const auto caller = std::this_thread::get_id();
  std::thread::id deliveredOn;
  InitializationAPIManager{service}.getHMACKey([&](auto r) {
    deliveredOn = std::this_thread::get_id();
    key.emplace(std::move(r));
  });
  // This cannot race with a fast reply: even a finished transfer only queues its completion on the
  // loop, which has not run yet.
  EXPECT_FALSE(key) << "nothing runs until the test drives the loop";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  // The transfer takes real time on another thread, so the limit uses the steady clock and not the
  // virtual one. runUntilIdle does not wait for a transfer still under way, so the short sleep
  // keeps this loop from spinning until the reply is queued.
  while (!key && std::chrono::steady_clock::now() < deadline) {
    test.loop->runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(key);
  EXPECT_TRUE(key->isSuccess());
  EXPECT_EQ(deliveredOn, caller);
  ArdenlumeConfiguration().resetToDefaults();
}

}  // namespace
}  // namespace ardenlume
