// The libcurl client on loopback: what goes on the wire, transfers side by
// side, and releases that abort transfers without waiting for them.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "live_service_fixture.hpp"
#include "support/loopback_server.hpp"
#include "support/run_until.hpp"

namespace ardenlume {
namespace {

using devkit::CannedReply;
using std::chrono::milliseconds;
using testing::LiveServiceTest;
using testing::LoopbackConnection;
using testing::LoopbackServer;
using testing::eventually;

// Reads the request and holds the connection open until the client leaves.
void stall(LoopbackConnection& c) {
  c.readRequest();
  c.waitForClose();
}

class CurlHttpClientTest : public LiveServiceTest {
 protected:
  // Each call opens a separate session on the fixture's client, so a test can release it or give
  // it its own limits without touching another.
  std::shared_ptr<platform::HttpSession> makeSession(platform::HttpSessionSettings settings = {}) {
    return environment.http->makeSession(settings);
  }
};

TEST_F(CurlHttpClientTest, EveryRequestCarriesTheSessionDefaultHeaders) {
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
  // rfind with position 0 matches only at the start, which makes this a prefix test. The libcurl
  // version after the slash depends on the machine and is left out.
  EXPECT_EQ(agent.rfind("hostapp/2.4 (com.example.host; build:77; Linux 6.1.0) libcurl/", 0), 0u) << agent;
  // The version check is a plain GET, so it carries neither a signature header nor a content type,
  // and its body is empty.
  EXPECT_FALSE(request.header("HMAC"));
  EXPECT_FALSE(request.header("Content-Type"));
  EXPECT_TRUE(request.body.empty());
}

TEST_F(CurlHttpClientTest, ReleasingASessionWithTwoStalledTransfersReturnsAtOnceAndClosesBoth) {
  LoopbackServer stalling(stall);
  auto session = makeSession();
  int completions = 0;
  auto first = session->send({"POST", stalling.url("/a"), {}, "one"}, [&](auto) { ++completions; });
  auto second = session->send({"POST", stalling.url("/b"), {}, "two"}, [&](auto) { ++completions; });
  // Both connections must be accepted first; otherwise the release might only drop transfers that
  // had not started, and the timing would prove nothing.
  ASSERT_TRUE(eventually(*loop, [&] { return stalling.accepted() == 2; }));

  const auto start = std::chrono::steady_clock::now();
  // The session goes before the two handles, and the measured time covers all three releases. The
  // server never answers, so a release that waited for its transfers would far exceed the 50
  // milliseconds.
  session.reset();
  first.reset();
  second.reset();
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, milliseconds(50));
  std::printf("released a session with two stalled transfers in %.3f ms\n",
              std::chrono::duration<double, std::milli>(took).count());

  // Closing happens after the release has returned, so it is awaited separately, as seen from the
  // server's side.
  EXPECT_TRUE(eventually(*loop, [&] { return stalling.closedByClient() == 2; }));
  // The condition is never true, so the loop runs for the full 200 milliseconds and gives a stray
  // completion time to show up.
  loop->runUntil([] { return false; }, milliseconds(200));
  EXPECT_EQ(completions, 0);
}

TEST_F(CurlHttpClientTest, ReleasingTheLastServiceCopyWithStalledRequestsReturnsAtOnceAndClosesThem) {
  LoopbackServer stalling(stall);
  // Holding the service by pointer lets the test choose the moment when the last copy, and with it
  // the session, goes away.
  auto service = std::make_unique<APIService>(
      APIService::make(ScannerConfiguration(stalling.url(""), "c", std::nullopt), environment).value());
  int completions = 0;
  service->checkDocumentSigner("one", "k", [&](auto) { ++completions; });
  // Two different calls are left stalled, so the release has to abort both and not just the
  // latest.
  service->decodeImage("two", "k", [&](auto) { ++completions; });
  ASSERT_TRUE(eventually(*loop, [&] { return stalling.accepted() == 2; }));

  const auto start = std::chrono::steady_clock::now();
  service.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(50));
  EXPECT_TRUE(eventually(*loop, [&] { return stalling.closedByClient() == 2; }));
  loop->runUntil([] { return false; }, milliseconds(200));
  EXPECT_EQ(completions, 0);
}

TEST_F(CurlHttpClientTest, CancelledTransferNeverCompletesWhileItsNeighbourDoes) {
  LoopbackServer server2([](LoopbackConnection& c) {
    const auto request = c.readRequest();
    // The path selects the behaviour: a request for /slow is parked until the client closes the
    // connection, and anything else is answered at once.
    if (request.rfind("POST /slow", 0) == 0) return stall(c);
    c.send(LoopbackServer::reply(200, "text/html", "fast"));
  });
  auto session = makeSession();
  int slowCompletions = 0;
  std::optional<platform::HttpOutcome> fast;
  auto slow = session->send({"POST", server2.url("/slow"), {}, "x"}, [&](auto) { ++slowCompletions; });
  ASSERT_TRUE(eventually(*loop, [&] { return server2.accepted() == 1; }));
  // Cancelling only after the connection was accepted makes this an abort of a running transfer.
  // The session stays alive, so the next request on it must be unaffected.
  slow->cancel();
  auto quick = session->send({"POST", server2.url("/fast"), {}, "y"}, [&](auto o) { fast = std::move(o); });
  ASSERT_TRUE(eventually(*loop, [&] { return fast.has_value() && server2.closedByClient() == 1; }));
  ASSERT_TRUE(fast->response);
  EXPECT_EQ(fast->response->body, "fast");
  EXPECT_EQ(slowCompletions, 0);
}

TEST_F(CurlHttpClientTest, RequestsRunSideBySideSoALateAnswerDelaysNothing) {
  LoopbackServer server2([](LoopbackConnection& c) {
    const auto request = c.readRequest();
    // Only /first is held back for two seconds. If pause returns false, the handler leaves without
    // replying.
    if (request.rfind("POST /first", 0) == 0 && !c.pause(std::chrono::seconds(2))) return;
    // Echoes the request target. In "POST /second HTTP/1.1" the target starts at index 5 and the
    // next space is at 12, so 7 characters, "/second", are sent back.
    c.send(LoopbackServer::reply(200, "text/html", request.substr(5, request.find(' ', 5) - 5)));
  });
  auto session = makeSession();
  std::vector<std::string> order;
  std::vector<double> at;
  const auto start = std::chrono::steady_clock::now();
  auto record = [&](platform::HttpOutcome outcome) {
    order.push_back(outcome.response ? outcome.response->body : outcome.error);
    at.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  };
  auto first = session->send({"POST", server2.url("/first"), {}, "1"}, record);
  // Waiting here guarantees that /first is under way before /second is sent, so the reversed order
  // of completion can only come from running side by side.
  ASSERT_TRUE(eventually(*loop, [&] { return server2.accepted() == 1; }));
  auto second = session->send({"POST", server2.url("/second"), {}, "2"}, record);
  ASSERT_TRUE(eventually(*loop, [&] { return order.size() == 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"/second", "/first"}));
  std::printf("second completed at %.3f s, first at %.3f s\n", at[0], at[1]);
  // Handled one after the other, /second would have to wait out the two-second pause. Finishing
  // within one second rules that out, while /first cannot finish before two.
  EXPECT_LT(at[0], 1.0);
  EXPECT_GE(at[1], 2.0);
}

TEST_F(CurlHttpClientTest, RedirectIsAFailureUnlessAskedForAndTheBodyGoesNowhereElse) {
  LoopbackServer target([](LoopbackConnection& c) {
    if (!c.readRequest().empty()) c.send(LoopbackServer::reply(200, "text/html", "moved here"));
  });
  const std::string location = target.url("/elsewhere");
  LoopbackServer redirecting([location](LoopbackConnection& c) {
    if (!c.readRequest().empty()) {
      // A 307 tells a client to repeat the same method and body at the new address, so following
      // it would hand the signed body to another server. The zero accepted connections on target
      // show that this did not happen.
      c.send(LoopbackServer::reply(307, "text/html", "", "Location: " + location + "\r\n"));
    }
  });
  auto session = makeSession();
  std::optional<platform::HttpOutcome> refused;
  auto post = session->send({"POST", redirecting.url("/GetKey"), {}, "signed body"},
                            [&](auto o) { refused = std::move(o); });
  ASSERT_TRUE(eventually(*loop, [&] { return refused.has_value(); }));
  EXPECT_FALSE(refused->response);
  EXPECT_EQ(refused->error, "Redirect not followed (HTTP 307)");
  EXPECT_EQ(target.accepted(), 0);

  std::optional<platform::HttpOutcome> followed;
  platform::HttpRequest get{"GET", redirecting.url("/drsVersion"), {}, {}};
  // Following is chosen per request, not per session: the same session refused the POST above and
  // follows this GET, which has no body to pass on.
  get.followRedirects = true;
  auto check = session->send(get, [&](auto o) { followed = std::move(o); });
  ASSERT_TRUE(eventually(*loop, [&] { return followed.has_value(); }));
  ASSERT_TRUE(followed->response) << followed->error;
  EXPECT_EQ(followed->response->body, "moved here");
}

TEST_F(CurlHttpClientTest, ReplyAboveTheSessionLimitIsAFailureAndOneAtItPasses) {
  // The body is exactly 4096 bytes, so limits of 4095 and 4096 test both sides of the boundary:
  // one byte over fails, and an exact fit passes.
  const std::string body(4096, 'x');
  LoopbackServer sized([body](LoopbackConnection& c) {
    const auto request = c.readRequest();
    if (request.rfind("GET /announced", 0) == 0) {
      c.send(LoopbackServer::reply(200, "text/html", body));
    } else {  // no length: the limit must hold while the bytes stream in
      // Without a length, the end of the body is marked by closing the connection, so the client
      // cannot know the size in advance.
      c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n" + body);
    }
  });
  struct Case {
    std::size_t limit;
    const char* path;
    bool passes;
  };
  for (const Case& c : {Case{4095, "/announced", false}, Case{4095, "/streamed", false},
                        Case{4096, "/announced", true}, Case{4096, "/streamed", true}}) {
    platform::HttpSessionSettings settings;
    settings.maximumResponseBytes = c.limit;
    // The limit belongs to the session, so each case needs one of its own.
    auto session = makeSession(settings);
    std::optional<platform::HttpOutcome> outcome;
    auto handle = session->send({"GET", sized.url(c.path), {}, {}}, [&](auto o) { outcome = std::move(o); });
    ASSERT_TRUE(eventually(*loop, [&] { return outcome.has_value(); })) << c.path;
    if (c.passes) {
      ASSERT_TRUE(outcome->response) << c.path << ": " << outcome->error;
      EXPECT_EQ(outcome->response->body.size(), 4096u) << c.path;
    } else {
      EXPECT_FALSE(outcome->response) << c.path;
      EXPECT_EQ(outcome->error, platform::kResponseTooLargeText) << c.path;
    }
  }
}

TEST_F(CurlHttpClientTest, RefusedConnectionIsATransportFailure) {
  // Nothing listens on this port, so the connection is refused rather than left to time out.
  auto service = APIService::make(ScannerConfiguration("http://127.0.0.1:" +
                                                           std::to_string(testing::closedLoopbackPort()),
                                                       "c", std::nullopt),
                                  environment)
                     .value();
  testing::Completions<CertificateCheckResponse> completions;
  service.checkDocumentSigner("cert", "key", completions.callback(*loop));
  runUntil([&] { return completions.arrived(); });
  ASSERT_FALSE(completions.results[0].isSuccess());
  // The port differs from run to run, so only the text in front of it is compared.
  EXPECT_EQ(completions.results[0].error().localizedDescription().rfind(
                "Network Error: URLSessionTask failed with error: Failed to connect to 127.0.0.1 port ", 0),
            0u)
      << completions.results[0].error().localizedDescription();
}

}  // namespace
}  // namespace ardenlume
