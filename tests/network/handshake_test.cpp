#include <gtest/gtest.h>

#include "live_service_fixture.hpp"
#include "network/initialization_api_manager.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using devkit::CannedReply;
using testing::Completions;
using testing::LiveServiceTest;

class VersionCheckTest : public LiveServiceTest {
 protected:
  Completions<bool> check(CannedReply reply) {
    server.on("/drsVersion", std::move(reply));
    auto service = makeService();
    Completions<bool> completions;
    service.verifyWebService(completions.callback(*loop));
    runUntil([&] { return completions.arrived(); });
    return completions;
  }
};

TEST_F(VersionCheckTest, MarkerAnywhereIsAcceptedWhateverTheStatusAndTypeAndIsLogged) {
  testing::LogCapture log(LogLevel::info);
  auto completions = check(CannedReply::typed("application/json", "Server: DRS\nWS Version 4.2", 404));
  ASSERT_EQ(completions.results.size(), 1u);
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_TRUE(completions.results[0].value());
  EXPECT_EQ(log.count("Server: DRS\nWS Version 4.2"), 1);
}

TEST_F(VersionCheckTest, OtherLetterCaseOrAnErrorPageIsNotAllowed) {
  for (auto reply : {CannedReply::html("ws version 4"), CannedReply::html("<h1>Bad Gateway</h1>", 502)}) {
    auto completions = check(reply);
    ASSERT_FALSE(completions.results[0].isSuccess());
    EXPECT_EQ(completions.results[0].error().errorCode(), -2);
    EXPECT_EQ(completions.results[0].error().localizedDescription(), "Service not allowed");
  }
}

TEST_F(VersionCheckTest, TransportFailureOrEmptyReplyIsANetworkError) {
  auto closed = check(CannedReply::closeWithoutReply());
  EXPECT_EQ(closed.results[0].error().localizedDescription().rfind("Network Error: URLSessionTask failed with error: ", 0),
            0u);
  auto empty = check(CannedReply::html(""));
  EXPECT_EQ(empty.results[0].error().localizedDescription(),
            "Network Error: Response could not be serialized, input data was nil or zero length.");
}

class KeyExchangeTest : public LiveServiceTest {
 protected:
  static constexpr const char* kExchangeKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

  Completions<std::string> exchange(CannedReply reply) {
    ArdenlumeConfiguration().keyExchangeKey = kExchangeKey;
    server.on("/GetKey", std::move(reply));
    InitializationAPIManager manager{std::make_shared<APIService>(makeService("client-A"))};
    Completions<std::string> completions;
    manager.getHMACKey(completions.callback(*loop));
    runUntil([&] { return completions.arrived(); });
    return completions;
  }
};

TEST_F(KeyExchangeTest, RequestIsSignedWithTheExchangeKeyOverClientAndTime) {
  auto completions = exchange(CannedReply::html(R"({"Status":"true","Key":"flow-key"})"));
  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.body, R"({"var1":"client-A","var2":"2024-05-31 14:07:09","var3":"+0300"})");
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data");
  EXPECT_EQ(request.header("HMAC"),
            hmac(R"("var1":"client-A","var2":"2024-05-31 14:07:09","var3":"+0300")", HMACAlgorithm::sha256,
                 kExchangeKey));
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].value(), "flow-key");
}

TEST_F(KeyExchangeTest, StatusDecidesAndTheServerMessageExplainsARefusal) {
  struct Case {
    std::string body;
    std::optional<std::string> key;  // nothing: refused
    std::string refusalText;
  };
  const std::vector<Case> cases = {
      {R"({"Status":"TRUE","Key":"K1"})", "K1", ""},
      {R"({"Status":"True","Key":""})", "", ""},
      {R"({"Status":"TRUE","Message":"no key for you"})", std::nullopt, "no key for you"},
      {R"({"Status":"yes","Key":"K2","Message":"odd"})", std::nullopt, "odd"},
      {R"({"Status":"1","Key":"K3"})", std::nullopt, kGenericErrorText},
      {R"({"Key":"K4"})", std::nullopt, kGenericErrorText},
  };
  for (const auto& c : cases) {
    auto completions = exchange(CannedReply::html(c.body));
    ASSERT_EQ(completions.results.size(), 1u) << c.body;
    if (c.key) {
      ASSERT_TRUE(completions.results[0].isSuccess()) << c.body;
      EXPECT_EQ(completions.results[0].value(), *c.key);
    } else {
      ASSERT_FALSE(completions.results[0].isSuccess()) << c.body;
      EXPECT_EQ(completions.results[0].error().kind(), ArdenlumeError::Case::message) << c.body;
      EXPECT_EQ(completions.results[0].error().errorCode(), -9);
      EXPECT_EQ(completions.results[0].error().localizedDescription(), c.refusalText) << c.body;
    }
  }
}

TEST_F(KeyExchangeTest, JsonTypedReplyIsANetworkErrorNotARefusal) {
  auto completions = exchange(CannedReply::typed("application/json", R"({"Status":"true","Key":"K"})"));
  ASSERT_FALSE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].error().kind(), ArdenlumeError::Case::networkFailed);
}

TEST_F(KeyExchangeTest, KeyNeverReachesTheLog) {
  testing::LogCapture log(LogLevel::verbose);
  auto completions = exchange(CannedReply::html(R"({"Status":"true","Key":"s3cr3t-flow-key","Message":"ok"})"));
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_FALSE(log.contains("s3cr3t-flow-key"));
  EXPECT_FALSE(log.contains(kExchangeKey));
  EXPECT_EQ(log.count(R"({"Status":"true","Key":"<redacted>","Message":"ok"})"), 1);
}

TEST_F(KeyExchangeTest, KeyNeverReachesTheLogWhateverTheReplyShape) {
  for (const std::string body : {R"({"Status":"true","Key":"s3cr3t")", R"(["s3cr3t"])", R"("s3cr3t")",
                                 R"({"Key":"s3cr3t",})", R"({"Status":"true","Key":"s3cr3t","Result":1e999})",
                                 "s3cr3t"}) {
    testing::LogCapture log(LogLevel::verbose);
    auto completions = exchange(CannedReply::html(body));
    ASSERT_EQ(completions.results.size(), 1u) << body;
    EXPECT_FALSE(log.contains("s3cr3t")) << body;
    EXPECT_EQ(log.count("debug data"), 1) << body;
  }
}

}  // namespace
}  // namespace ardenlume
