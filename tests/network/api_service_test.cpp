#include "network/api_service.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "live_service_fixture.hpp"
#include "support/log_capture.hpp"

namespace ardenlume {
namespace {

using devkit::CannedReply;
using testing::Completions;
using testing::LiveServiceTest;

TEST(APIServiceMakeTest, AddressWithoutSchemeOrHostIsRefusedWithTheConfiguredText) {
  platform::Environment environment;
  environment.dispatcher = std::make_shared<platform::MainRunLoop>();
  environment.http = platform::makeCurlHttpClient(environment.dispatcher, {});
  for (const std::string address : {"verification", "", "http://", "/drs/api", "https:///path-only", "http:/h/x",
                                    "https://user@/x", "https://:8443/x", "https://[]/x", "https:?x"}) {
    auto made = APIService::make(ScannerConfiguration(address, "client", std::nullopt), environment);
    ASSERT_FALSE(made.isSuccess()) << address;
    EXPECT_EQ(made.error().errorCode(), -2);
    EXPECT_EQ(made.error().localizedDescription(), "Invalid service URL: " + address);
  }
}

TEST(APIServiceMakeTest, TrailingSlashIsKeptSoPathsDoubleIt) {
  platform::Environment environment;
  environment.dispatcher = std::make_shared<platform::MainRunLoop>();
  environment.http = platform::makeCurlHttpClient(environment.dispatcher, {});
  auto made = APIService::make(ScannerConfiguration("https://drs.example.com/api/", "c", std::nullopt), environment);
  ASSERT_TRUE(made.isSuccess());
  EXPECT_EQ(made.value().endpoint("/GetKey"), "https://drs.example.com/api//GetKey");
}

class SignedReplyTest : public LiveServiceTest {
 protected:
  // Sends one signed request to "/Probe" answered by `reply`; returns its
  // completions after the session has drained.
  Completions<CertificateCheckResponse> probe(CannedReply reply) {
    server.on("/Probe", std::move(reply));
    auto service = makeService();
    Completions<CertificateCheckResponse> completions;
    const auto fields = makeRequestFields({"x"});
    service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "key",
                                                        completions.callback(*loop));
    runUntil([&] { return completions.arrived(); });
    drain(service);
    return completions;
  }
};

TEST_F(SignedReplyTest, EachFailureGivesItsNetworkErrorTextOnceOnTheMainLoop) {
  struct Case {
    const char* name;
    CannedReply reply;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"wrong type", CannedReply::typed("application/json", R"({"Status":"true"})"),
       "Network Error: Response Content-Type \"application/json\" does not match any acceptable types: text/html."},
      {"missing type", CannedReply::typed(std::nullopt, R"({"Status":"true"})"),
       "Network Error: Response Content-Type was missing and acceptable content types (text/html) do not match "
       "\"*/*\"."},
      {"empty body", CannedReply::html(""),
       "Network Error: Response could not be serialized, input data was nil or zero length."},
      {"malformed JSON", CannedReply::html("{\"Status\":"),
       "Network Error: Response could not be decoded because of error:\nThe given data was not valid JSON."},
      {"not an object", CannedReply::html("[1,2]"),
       "Network Error: Response could not be decoded because of error:\nExpected to decode a JSON object but found "
       "array instead."},
      {"wrong field type", CannedReply::html(R"({"Status":true})"),
       "Network Error: Response could not be decoded because of error:\nExpected to decode String for key "
       "\"Status\" but found boolean instead."},
  };
  for (const auto& c : cases) {
    testing::LogCapture log(LogLevel::debug);
    auto completions = probe(c.reply);
    ASSERT_EQ(completions.results.size(), 1u) << c.name;
    EXPECT_TRUE(completions.mainThread) << c.name;
    ASSERT_FALSE(completions.results[0].isSuccess()) << c.name;
    EXPECT_EQ(completions.results[0].error().errorCode(), -2) << c.name;
    EXPECT_EQ(completions.results[0].error().localizedDescription(), c.text) << c.name;
  }
}

TEST_F(SignedReplyTest, TransportFailureNamesTheSessionTask) {
  auto completions = probe(CannedReply::closeWithoutReply());
  ASSERT_EQ(completions.results.size(), 1u);
  ASSERT_FALSE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].error().localizedDescription().rfind(
                "Network Error: URLSessionTask failed with error: ", 0),
            0u)
      << completions.results[0].error().localizedDescription();
}

TEST_F(SignedReplyTest, RefusedConnectionIsATransportFailure) {
  ScannerConfiguration configuration(server.url(), "c", std::nullopt);
  server.stop();  // nothing listens on the port any more
  auto service = APIService::make(configuration, environment).value();
  Completions<CertificateCheckResponse> completions;
  service.checkDocumentSigner("cert", "key", completions.callback(*loop));
  runUntil([&] { return completions.arrived(); });
  ASSERT_FALSE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].error().localizedDescription().rfind(
                "Network Error: URLSessionTask failed with error: ", 0),
            0u);
}

TEST_F(SignedReplyTest, AnyStatusWithHtmlTypeIsDecoded) {
  auto completions = probe(CannedReply::typed("text/html; charset=utf-8", R"({"Status":"false","Message":"boom"})", 500));
  ASSERT_EQ(completions.results.size(), 1u);
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_EQ(completions.results[0].value().status, "false");
  EXPECT_EQ(completions.results[0].value().message, "boom");
}

TEST_F(SignedReplyTest, AbsentAndNullFieldsStayAbsent) {
  auto completions = probe(CannedReply::typed("TEXT/HTML", R"({"Status":null,"Other":5})"));
  ASSERT_TRUE(completions.results[0].isSuccess());
  EXPECT_FALSE(completions.results[0].value().status);
  EXPECT_FALSE(completions.results[0].value().message);
}

TEST_F(SignedReplyTest, ReplyIsLoggedAtDebugBeforeTheCompletion) {
  testing::LogCapture log(LogLevel::debug);
  server.on("/Probe", CannedReply::html(R"({"Status":"true"})"));
  auto service = makeService();
  std::vector<std::string> seenAtCompletion;
  bool done = false;
  const auto fields = makeRequestFields({"x"});
  service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "k", [&](auto) {
    seenAtCompletion = log.messages();
    done = true;
  });
  runUntil([&] { return done; });
  EXPECT_EQ(seenAtCompletion, std::vector<std::string>{R"({"Status":"true"})"});
}

TEST_F(SignedReplyTest, FailedOrUnreadableRepliesAreLoggedAsDebugData) {
  for (auto reply : {CannedReply::closeWithoutReply(), CannedReply::typed("application/json", "{}"),
                     CannedReply::html(std::string("\xff\xfe", 2))}) {
    testing::LogCapture log(LogLevel::debug);
    auto completions = probe(reply);
    ASSERT_EQ(completions.results.size(), 1u);
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().front(), "debug data");
  }
}

TEST_F(SignedReplyTest, StalledServerFailsAfterTheNetworkTimeout) {
  ArdenlumeConfiguration().networkTimeout = 0.4;
  server.on("/Probe", CannedReply::stall());
  auto service = makeService();
  ArdenlumeConfiguration().networkTimeout = 60;  // read when the service was made; later changes do not apply
  Completions<CertificateCheckResponse> completions;
  const auto start = std::chrono::steady_clock::now();
  const auto fields = makeRequestFields({"x"});
  service.sendSignedRequest<CertificateCheckResponse>("/Probe", fields, canonicalText(fields), "k",
                                                      completions.callback(*loop));
  runUntil([&] { return completions.arrived(); });
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(400));
  EXPECT_LT(waited, std::chrono::seconds(5));
  drain(service);
  ASSERT_EQ(completions.results.size(), 1u);
  EXPECT_EQ(completions.results[0].error().localizedDescription(),
            "Network Error: URLSessionTask failed with error: Timeout was reached");
}

TEST_F(LiveServiceTest, EveryRequestCarriesTheSessionDefaultHeaders) {
  server.on("/drsVersion", CannedReply::html("WS Version 3"));
  auto service = makeService();
  bool done = false;
  service.verifyWebService([&](auto) { done = true; });
  runUntil([&] { return done; });
  ASSERT_EQ(server.requestCount(), 1u);
  const auto request = server.requests()[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/drsVersion");
  EXPECT_EQ(request.header("Accept-Encoding"), "br;q=1.0, gzip;q=0.9, deflate;q=0.8");
  EXPECT_EQ(request.header("Accept-Language"), "en-US;q=1.0, ar;q=0.9");
  const auto agent = request.header("User-Agent").value_or("");
  EXPECT_EQ(agent.rfind("hostapp/2.4 (com.example.host; build:77; Linux 6.1.0) libcurl/", 0), 0u) << agent;
  EXPECT_FALSE(request.header("HMAC"));
  EXPECT_FALSE(request.header("Content-Type"));
  EXPECT_TRUE(request.body.empty());
}

}  // namespace
}  // namespace ardenlume
