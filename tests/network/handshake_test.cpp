/*
 * Runs the version check and the key exchange against a scripted HTTP client and checks the
 * request sent, the result delivered and the text logged. A test describes the server's answer as
 * a Reply, and check() or exchange() then builds a new service, starts the call and passes the
 * answer to the shared reply(). That helper answers the waiting request and empties the main loop,
 * so the completions are filled when it returns. Settings are written before the service is made,
 * and a log capture has to be open before the call it observes.
 */
#include <gtest/gtest.h>

#include "scripted_service_fixture.hpp"
#include "network/initialization_api_manager.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::Completions;
using testing::ScriptedServiceTest;

// How the server answers one request.
struct Reply {
  long status = 200;
  // HTML is the default because the key exchange takes its JSON from a reply of this type and
  // rejects one typed as application/json.
  std::optional<std::string> contentType = std::string("text/html");
  std::string body;
  std::optional<std::string> transportError;  // set: no reply at all

  // The empty last member leaves transportError unset, which makes reply() deliver an answer
  // instead of a failure.
  static Reply html(std::string body, long status = 200) { return {status, std::string("text/html"), std::move(body), {}}; }
  static Reply typed(std::string type, std::string body, long status = 200) {
    return {status, std::move(type), std::move(body), {}};
  }
  static Reply failure(std::string error) { return {0, std::nullopt, {}, std::move(error)}; }
};

class HandshakeTest : public ScriptedServiceTest {
 protected:
  // Needs a call that has already queued its request. A wrong path is recorded but the request is
  // still answered, so the completion arrives and the caller can go on to its own checks.
  void reply(const std::string& path, const Reply& r) {
    auto& request = http->next();
    EXPECT_EQ(request.path, path);
    if (r.transportError) {
      http->fail(request, *r.transportError);
    } else {
      http->respond(request, r.status, r.body, r.contentType);
    }
    // Completions are delivered through the loop. Without this run the result list would still be
    // empty and reading results[0] would be out of range.
    t.loop->runUntilIdle();
  }
};

class VersionCheckTest : public HandshakeTest {
 protected:
  // The service lives only inside this function. That is enough, since reply() has delivered the
  // result before the function returns its copy of the completions.
  Completions<bool> check(const Reply& r) {
    auto service = makeService();
    Completions<bool> completions;
    service.verifyWebService(completions.callback(*t.loop));
    reply("/drsVersion", r);
    return completions;
  }
};

// The body alone decides: the marker stands on the second line of a 404 reply typed as JSON, and
// the check still succeeds.
TEST_F(VersionCheckTest, MarkerAnywhereIsAcceptedWhateverTheStatusAndTypeAndIsLogged) {
  testing::LogCapture log(LogLevel::info);
  auto completions = check(Reply::typed("application/json", "Server: DRS\nWS Version 4.2", 404));
  ASSERT_EQ(completions.results.size(), 1u);
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_TRUE(completions.results[0].value());
  // The body is logged once and unaltered, line feed included.
  EXPECT_EQ(log.count("Server: DRS\nWS Version 4.2"), 1);
}

// The marker is matched with its exact letter case. The 502 page is refused because it lacks the
// marker, not because of its status, as the accepted 404 above shows.
TEST_F(VersionCheckTest, OtherLetterCaseOrAnErrorPageIsNotAllowed) {
  for (const auto& r : {Reply::html("ws version 4"), Reply::html("<h1>Bad Gateway</h1>", 502)}) {
    auto completions = check(r);
    ASSERT_FALSE(completions.results[0].isSuccess());
    EXPECT_EQ(completions.results[0].error().errorCode(), -2);
    EXPECT_EQ(completions.results[0].error().localizedDescription(), "Service not allowed");
  }
}

TEST_F(VersionCheckTest, TransportFailureOrEmptyReplyIsANetworkError) {
  auto closed = check(Reply::failure("Server returned nothing (no headers, no data)"));
  EXPECT_EQ(closed.results[0].error().localizedDescription(),
            "Network Error: URLSessionTask failed with error: Server returned nothing (no headers, no data)");
  // An empty body counts as a network error even with status 200, so it is not reported as
  // "Service not allowed".
  auto empty = check(Reply::html(""));
  EXPECT_EQ(empty.results[0].error().localizedDescription(),
            "Network Error: Response could not be serialized, input data was nil or zero length.");
}

TEST_F(VersionCheckTest, IsAPlainGetThatMayFollowRedirects) {
  auto service = makeService();
  // The request is left unanswered because only its form is examined, so the callback has nothing
  // to do.
  service.verifyWebService([](auto) {});
  const auto& request = http->next();
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.url, "https://drs.example.com/drsVersion");
  EXPECT_TRUE(request.body.empty());
  EXPECT_FALSE(request.header("HMAC"));
  EXPECT_TRUE(request.followRedirects);
}

class KeyExchangeTest : public HandshakeTest {
 protected:
  static constexpr const char* kExchangeKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";

  Completions<std::string> exchange(const Reply& r) {
    // Set before the service is made, so the exchange key is in place when the request is signed.
    ArdenlumeConfiguration().keyExchangeKey = kExchangeKey;
    // The manager shares ownership of the service, and both stay alive until reply() has delivered
    // the key.
    InitializationAPIManager manager{std::make_shared<APIService>(makeService("client-A"))};
    Completions<std::string> completions;
    manager.getHMACKey(completions.callback(*t.loop));
    reply("/GetKey", r);
    return completions;
  }
};

TEST_F(KeyExchangeTest, RequestIsSignedWithTheExchangeKeyOverClientAndTime) {
  auto completions = exchange(Reply::html(R"({"Status":"true","Key":"flow-key"})"));
  ASSERT_EQ(http->requests().size(), 1u);
  const auto& request = http->requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_FALSE(request.followRedirects) << "a signed body is never sent anywhere else";
  EXPECT_EQ(request.body, R"({"var1":"client-A","var2":"2024-05-31 14:07:09","var3":"+0300"})");
  EXPECT_EQ(request.header("Content-Type"), "multipart/form-data");
  // The signed text is the body without its outer braces: the same fields, order and quoting.
  EXPECT_EQ(request.header("HMAC"),
            hmac(R"("var1":"client-A","var2":"2024-05-31 14:07:09","var3":"+0300")", HMACAlgorithm::sha256,
                 kExchangeKey));
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].value(), "flow-key");
}

// Success depends on Status reading "true" in any letter case and on a Key being there. A refusal
// carries the server's Message, or the generic text if there is none.
TEST_F(KeyExchangeTest, StatusDecidesAndTheServerMessageExplainsARefusal) {
  struct Case {
    std::string body;
    // An empty text and no value mean different things here: a Key of "" is accepted and handed on
    // as it is, while a missing Key is refused.
    std::optional<std::string> key;  // nothing: refused
    std::string refusalText;
  };
  // "yes" and "1" do not count as true even though a Key is present, and neither does a missing
  // Status. The third row has a good Status but no Key, so it is refused with its own Message.
  const std::vector<Case> cases = {
      {R"({"Status":"TRUE","Key":"K1"})", "K1", ""},
      {R"({"Status":"True","Key":""})", "", ""},
      {R"({"Status":"TRUE","Message":"no key for you"})", std::nullopt, "no key for you"},
      {R"({"Status":"yes","Key":"K2","Message":"odd"})", std::nullopt, "odd"},
      {R"({"Status":"1","Key":"K3"})", std::nullopt, kGenericErrorText},
      {R"({"Key":"K4"})", std::nullopt, kGenericErrorText},
  };
  for (const auto& c : cases) {
    auto completions = exchange(Reply::html(c.body));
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

// The same body succeeds when typed as HTML. The content type is judged before Status, so the
// error is of the network kind and not the message kind of a refusal.
TEST_F(KeyExchangeTest, JsonTypedReplyIsANetworkErrorNotARefusal) {
  auto completions = exchange(Reply::typed("application/json", R"({"Status":"true","Key":"K"})"));
  ASSERT_FALSE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].error().kind(), ArdenlumeError::Case::networkFailed);
}

TEST_F(KeyExchangeTest, KeyNeverReachesTheLog) {
  // Captures at verbose level, so that detailed output is searched for the keys too.
  testing::LogCapture log(LogLevel::verbose);
  auto completions = exchange(Reply::html(R"({"Status":"true","Key":"s3cr3t-flow-key","Message":"ok"})"));
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_FALSE(log.contains("s3cr3t-flow-key"));
  EXPECT_FALSE(log.contains(kExchangeKey));
  // Only the value of Key is replaced. The other fields and their order remain readable in the
  // log.
  EXPECT_EQ(log.count(R"({"Status":"true","Key":"<redacted>","Message":"ok"})"), 1);
}

TEST_F(KeyExchangeTest, KeyNeverReachesTheLogWhateverTheReplyShape) {
  // None of these bodies is an object that can be read in full: they are cut short, an array, a
  // bare string, have a trailing comma, hold a number beyond double range, or are no JSON at all.
  // With no Key field to redact reliably, the log gets the fixed words "debug data" instead of the
  // body.
  for (const std::string body : {R"({"Status":"true","Key":"s3cr3t")", R"(["s3cr3t"])", R"("s3cr3t")",
                                 R"({"Key":"s3cr3t",})", R"({"Status":"true","Key":"s3cr3t","Result":1e999})",
                                 "s3cr3t"}) {
    // A new capture for each body keeps the count below to a single exchange.
    testing::LogCapture log(LogLevel::verbose);
    auto completions = exchange(Reply::html(body));
    ASSERT_EQ(completions.results.size(), 1u) << body;
    EXPECT_FALSE(log.contains("s3cr3t")) << body;
    EXPECT_EQ(log.count("debug data"), 1) << body;
  }
}

}  // namespace
}  // namespace ardenlume
