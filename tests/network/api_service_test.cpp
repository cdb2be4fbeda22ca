/*
 * Checks which addresses APIService refuses, how the outcome of a signed request becomes a decoded
 * value or an error text, what is logged on the way, and what happens to pending requests when the
 * service is released. A test makes a service, sends, takes the request with http->next(),
 * responds or fails it, and then runs the loop, because a completion is delivered from the loop
 * and not from inside respond. The network timeout is shared configuration that a service reads
 * once, when it is made, so it has to be set before makeService.
 */
#include "network/api_service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scripted_service_fixture.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using testing::Completions;
using testing::ScriptedServiceTest;

class APIServiceMakeTest : public ScriptedServiceTest {};

TEST_F(APIServiceMakeTest, AddressWithoutSchemeOrHostIsRefusedWithTheConfiguredText) {
  for (const std::string address : {"verification", "", "http://", "/drs/api", "https:///path-only", "http:/h/x",
                                    "https://user@/x", "https://:8443/x", "https://[]/x", "https:?x"}) {
    auto made = APIService::make(ScannerConfiguration(address, "client", std::nullopt), *t.env);
    ASSERT_FALSE(made.isSuccess()) << address;
    EXPECT_EQ(made.error().errorCode(), -2);
    EXPECT_EQ(made.error().localizedDescription(), "Invalid service URL: " + address);
  }
}

TEST_F(APIServiceMakeTest, TrailingSlashIsKeptSoPathsDoubleIt) {
  auto made = APIService::make(ScannerConfiguration("https://drs.example.com/api/", "c", std::nullopt), *t.env);
  ASSERT_TRUE(made.isSuccess());
  // The path is appended to the configured address as it stands, so ".../api/" plus "/GetKey"
  // gives ".../api//GetKey".
  EXPECT_EQ(made.value().endpoint("/GetKey"), "https://drs.example.com/api//GetKey");
}

TEST_F(APIServiceMakeTest, NetworkTimeoutThatNoRequestCouldWaitForIsRefusedAndTheOldValueStays) {
  struct Case {
    double value;
    double kept;
    bool warned;
  };
  // NaN is listed because every ordered comparison with it is false, so a check written as value
  // <= 0 would let it through. The last row shows that a fraction of a second is accepted without
  // a warning.
  const std::vector<Case> cases = {
      {0.0, 60.0, true},
      {-5.0, 60.0, true},
      {std::numeric_limits<double>::quiet_NaN(), 60.0, true},
      {-std::numeric_limits<double>::infinity(), 60.0, true},
      {0.25, 0.25, false},
  };
  for (const auto& c : cases) {
    // A refused value leaves the previous one in place, so each case must start from the default
    // of 60 and not from what the case before it set.
    ArdenlumeConfiguration().resetToDefaults();
    testing::LogCapture log(LogLevel::warning);
    ArdenlumeConfiguration().setNetworkTimeout(c.value);
    EXPECT_EQ(ArdenlumeConfiguration().networkTimeout(), c.kept) << c.value;
    EXPECT_EQ(log.count("networkTimeout must be a positive number of seconds; keeping 60.000000"), c.warned ? 1 : 0)
        << c.value;
    // A service made now waits that long for data.
    auto service = makeService();
    service.verifyWebService([](auto) {});
    // The kept value must also reach the HTTP session's settings, not just the configuration's
    // getter.
    EXPECT_EQ(http->next().settings.timeoutSeconds, c.kept) << c.value;
    http->fail(http->next(), "done");
    t.loop->runUntilIdle();
  }
}

// Both helpers make a new service, send one request, settle it and run the loop until idle, so the
// completions they return have already been delivered. Tests that need control over the service's
// lifetime or the clock send their requests themselves.
class SignedReplyTest : public ScriptedServiceTest {
 protected:
  // Sends one signed request to "/Probe", answers it with `status`, `type`
  // and `body`, and returns its completions.
  Completions<CertificateCheckResponse> probe(long status, std::optional<std::string> type, const std::string& body) {
    auto service = makeService();
    Completions<CertificateCheckResponse> completions;
    const auto fields = makeRequestFields({"x"});
    // The canonical text is derived from the same fields that are sent, so the two cannot
    // disagree.
    service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "key",
                                                        completions.callback(*t.loop));
    auto& request = http->next();
    EXPECT_EQ(request.path, "/Probe");
    http->respond(request, status, body, std::move(type));
    t.loop->runUntilIdle();
    return completions;
  }
  // Ends the request in the transport instead, so there is no status, type or body to judge.
  Completions<CertificateCheckResponse> probeFailure(const std::string& transportError) {
    auto service = makeService();
    Completions<CertificateCheckResponse> completions;
    const auto fields = makeRequestFields({"x"});
    service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "key",
                                                        completions.callback(*t.loop));
    http->fail(http->next(), transportError);
    t.loop->runUntilIdle();
    return completions;
  }
};

TEST_F(SignedReplyTest, EachFailureGivesItsNetworkErrorTextOnceOnTheMainLoop) {
  struct Case {
    const char* name;
    std::optional<std::string> type;
    std::string body;
    std::string text;
  };
  // Each case has a single fault. The first two carry a body that would decode, so only the
  // content type can be refused; the others have the accepted type and fail at the body. In the
  // last one, Status is a JSON boolean where a string is required, and it is not converted.
  const std::vector<Case> cases = {
      {"wrong type", "application/json", R"({"Status":"true"})",
       "Network Error: Response Content-Type \"application/json\" does not match any acceptable types: text/html."},
      {"missing type", std::nullopt, R"({"Status":"true"})",
       "Network Error: Response Content-Type was missing and acceptable content types (text/html) do not match "
       "\"*/*\"."},
      {"empty body", "text/html", "",
       "Network Error: Response could not be serialized, input data was nil or zero length."},
      {"malformed JSON", "text/html", "{\"Status\":",
       "Network Error: Response could not be decoded because of error:\nThe given data was not valid JSON."},
      {"not an object", "text/html", "[1,2]",
       "Network Error: Response could not be decoded because of error:\nExpected to decode a JSON object but found "
       "array instead."},
      {"wrong field type", "text/html", R"({"Status":true})",
       "Network Error: Response could not be decoded because of error:\nExpected to decode String for key "
       "\"Status\" but found boolean instead."},
  };
  for (const auto& c : cases) {
    testing::LogCapture log(LogLevel::debug);
    auto completions = probe(200, c.type, c.body);
    ASSERT_EQ(completions.results.size(), 1u) << c.name;
    EXPECT_TRUE(completions.mainThread) << c.name;
    ASSERT_FALSE(completions.results[0].isSuccess()) << c.name;
    EXPECT_EQ(completions.results[0].error().errorCode(), -2) << c.name;
    EXPECT_EQ(completions.results[0].error().localizedDescription(), c.text) << c.name;
  }
}

TEST_F(SignedReplyTest, TransportFailuresNameTheSessionTask) {
  // A refused redirect and an oversized reply take the same route as a failed connection: the
  // transport's text is appended unchanged to one fixed prefix.
  for (const std::string error : {"Failed to connect to 127.0.0.1 port 9: Connection refused", "Timeout was reached",
                                  "Redirect not followed (HTTP 302)", "Response larger than the session allows"}) {
    auto completions = probeFailure(error);
    ASSERT_EQ(completions.results.size(), 1u) << error;
    ASSERT_FALSE(completions.results[0].isSuccess()) << error;
    EXPECT_EQ(completions.results[0].error().localizedDescription(),
              "Network Error: URLSessionTask failed with error: " + error);
  }
}

TEST_F(SignedReplyTest, AnyStatusWithHtmlTypeIsDecoded) {
  // The status plays no part in the decision: a 500 is decoded like a 200 once the type is
  // text/html. The charset parameter is ignored when the type is matched.
  auto completions = probe(500, "text/html; charset=utf-8", R"({"Status":"false","Message":"boom"})");
  ASSERT_EQ(completions.results.size(), 1u);
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].value().status, "false");
  EXPECT_EQ(completions.results[0].value().message, "boom");
}

TEST_F(SignedReplyTest, AbsentAndNullFieldsStayAbsent) {
  // The type is matched without regard to case, a null counts as absent rather than as a wrong
  // type, and an unknown key such as "Other" does not make decoding fail.
  auto completions = probe(200, "TEXT/HTML", R"({"Status":null,"Other":5})");
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_FALSE(completions.results[0].value().status);
  EXPECT_FALSE(completions.results[0].value().message);
}

TEST_F(SignedReplyTest, ReplyIsLoggedAtDebugBeforeTheCompletion) {
  testing::LogCapture log(LogLevel::debug);
  auto service = makeService();
  std::vector<std::string> seenAtCompletion;
  const auto fields = makeRequestFields({"x"});
  service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "k",
                                                      [&](auto) { seenAtCompletion = log.messages(); });
  http->respond(http->next(), 200, R"({"Status":"true"})");
  t.loop->runUntilIdle();
  EXPECT_EQ(seenAtCompletion, std::vector<std::string>{R"({"Status":"true"})"});
}

TEST_F(SignedReplyTest, FailedOrUnreadableRepliesAreLoggedAsDebugData) {
  // The cases are functions so that each request runs only after its own LogCapture exists. They
  // cover no reply at all, a refused content type, and two bytes that cannot occur in UTF-8 and so
  // cannot be logged as text.
  const std::vector<std::function<Completions<CertificateCheckResponse>()>> cases = {
      [&] { return probeFailure("Server returned nothing (no headers, no data)"); },
      [&] { return probe(200, "application/json", "{}"); },
      [&] { return probe(200, "text/html", std::string("\xff\xfe", 2)); },
  };
  for (const auto& run : cases) {
    testing::LogCapture log(LogLevel::debug);
    auto completions = run();
    ASSERT_EQ(completions.results.size(), 1u);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().front(), "debug data");
  }
}

TEST_F(SignedReplyTest, UnansweredRequestFailsAtTheNetworkTimeoutReadWhenTheServiceWasMade) {
  ArdenlumeConfiguration().setNetworkTimeout(4);
  auto service = makeService();
  ArdenlumeConfiguration().setNetworkTimeout(60);  // later changes do not apply
  Completions<CertificateCheckResponse> completions;
  const auto fields = makeRequestFields({"x"});
  service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "k",
                                                      completions.callback(*t.loop));
  // The two steps bracket the limit: nothing at 3.99 seconds, then the failure at 4.00. Had the
  // later value of 60 been used, nothing would have arrived by then.
  t.loop->advance(3.99);
  EXPECT_FALSE(completions.arrived());
  t.loop->advance(0.01);
  ASSERT_EQ(completions.results.size(), 1u);
  EXPECT_EQ(completions.results[0].error().localizedDescription(),
            "Network Error: URLSessionTask failed with error: Timeout was reached");
}

TEST_F(SignedReplyTest, ReleasingTheLastCopyCancelsWhatIsInFlightWhileACopyKeepsItGoing) {
  int completions = 0;
  auto service = std::make_unique<APIService>(makeService());
  // The copy shares the original's session. Releasing the original must therefore leave both
  // requests pending, including the one sent through it, and only the release of the copy cancels
  // them.
  auto copy = std::make_unique<APIService>(*service);
  service->checkDocumentSigner("first", "k", [&](auto) { ++completions; });
  copy->checkDocumentSigner("second", "k", [&](auto) { ++completions; });
  service.reset();
  ASSERT_EQ(http->pendingCount(), 2u) << "a copy still holds the session";
  copy.reset();
  EXPECT_EQ(http->pendingCount(), 0u);
  EXPECT_TRUE(http->requests()[0].isCancelled());
  EXPECT_TRUE(http->requests()[1].isCancelled());
  // Going well past the default timeout of 60 seconds shows that a cancelled request does not come
  // back later as a timeout.
  t.loop->advance(120);
  EXPECT_EQ(completions, 0);
}

TEST_F(SignedReplyTest, ReplyAnsweredButNotYetDeliveredIsDroppedWithTheService) {
  int completions = 0;
  auto service = std::make_unique<APIService>(makeService());
  service->checkDocumentSigner("cert", "k", [&](auto) { ++completions; });
  http->respond(http->next(), 200, R"({"Status":"true"})");
  // The reply is already queued, but the loop has not run yet. Releasing the service in that gap
  // must still suppress the completion, so callers need not guard against one arriving after the
  // release.
  service.reset();
  t.loop->runUntilIdle();
  EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace ardenlume
