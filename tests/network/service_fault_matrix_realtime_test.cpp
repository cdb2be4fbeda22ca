// One signed request per network fault, through the real client on loopback:
// each ends in exactly one completion, with its error, within the network
// time-out plus a second.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "devkit/scripted_http_server.hpp"
#include "devkit/test_certificates.hpp"
#include "live_service_fixture.hpp"
#include "support/loopback_server.hpp"

namespace ardenlume {
namespace {

using std::chrono::milliseconds;
using testing::LoopbackConnection;
using testing::LoopbackServer;

// Long enough for a TLS handshake and a 32 MiB body on a loaded two-core
// machine under the sanitizers, which count against the idle time-out too.
constexpr double kTimeoutSeconds = 3.0;
// Start of the errors raised by the transfer itself. Rows whose reply arrives whole but cannot be
// used expect a different text after "Network Error: ".
constexpr const char* kTransport = "Network Error: URLSessionTask failed with error: ";

// Answers every request with `bytes`, then closes.
LoopbackServer::Script replyWith(std::string bytes) {
  // The bytes are captured by copy because the script runs after this function has returned. An
  // empty request means none was read, so nothing is sent.
  return [bytes](LoopbackConnection& c) {
    if (!c.readRequest().empty()) c.send(bytes);
  };
}

struct Row {
  // More than a label: for rows without a script the test compares this name with "refused" to
  // choose between a closed port and the TLS server.
  const char* name;
  LoopbackServer::Script script;  // null: nothing listens (or the TLS row)
  std::string expected;           // the error text, or "success"
  bool prefixOnly = false;        // the text goes on with details that vary
};

class ServiceFaultMatrixTest : public testing::LiveServiceTest {
 protected:
  struct Outcome {
    int completions = 0;
    std::string text;
    double seconds = 0;
  };

  // Sends one signed request to the address and reports how often, when and with what text it
  // completed. A success is written as "success", so that rows can compare plain text in both
  // cases.
  Outcome run(const std::string& address) {
    // Set before the service is made, so that the request runs under the short time-out.
    ArdenlumeConfiguration().setNetworkTimeout(kTimeoutSeconds);
    auto service = APIService::make(ScannerConfiguration(address, "client", std::nullopt), environment).value();
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    const auto fields = makeRequestFields({"x"});
    service.sendSignedRequest<CertificateCheckResponse>(
        "/Probe", fields, canonicalText(fields), "k", [&](ArdenlumeNetworkResult<CertificateCheckResponse> result) {
          ++outcome.completions;
          // Taken when the completion arrives, so the extra 200 ms spent below looking for a
          // second one do not count towards the row's time.
          outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          outcome.text = result.isSuccess() ? "success" : result.error().localizedDescription();
        });
    // Far longer than the time-out on purpose: a late completion is still recorded and then fails
    // the row's time check. The callback writes to the local outcome, so the loop has to run
    // before this method returns.
    EXPECT_TRUE(loop->runUntil([&] { return outcome.completions > 0; }, std::chrono::minutes(2)));
    // A second completion would arrive on the loop right behind the first.
    loop->runUntil([] { return false; }, milliseconds(200));
    return outcome;
  }
};

TEST_F(ServiceFaultMatrixTest, EachFaultEndsOnceWithItsErrorWithinTheTimeoutAndASecond) {
  const std::string html = "text/html";
  const std::string valid = R"({"Status":"true"})";
  std::vector<Row> rows = {
      {"refused", nullptr, std::string(kTransport) + "Failed to connect to 127.0.0.1 port ", true},
      {"accept and stall",
       [](LoopbackConnection& c) {
         // The request is taken and never answered, so the connection succeeds and the idle
         // time-out has to end it.
         c.readRequest();
         c.waitForClose();
       },
       std::string(kTransport) + "Timeout was reached"},
      {"slow drip (a byte per 1.5 time-outs)",
       [](LoopbackConnection& c) {
         if (c.readRequest().empty()) return;
         // The headers go out at once and announce the 17 bytes of the body, so the time-out
         // strikes in the middle of a valid reply.
         c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 17\r\n\r\n");
         for (char byte : std::string(R"({"Status":"true"})")) {
           // 1500 * 3.0 gives 4500 ms before each byte, longer than the 3 s time-out, so the
           // client gives up before the first one. Leaving when a pause or send fails spares the
           // server the full 17 pauses, about 76 s.
           if (!c.pause(milliseconds(static_cast<int>(1500 * kTimeoutSeconds))) || !c.send(std::string(1, byte))) {
             return;
           }
         }
       },
       std::string(kTransport) + "Timeout was reached"},
      {"wrong content type", replyWith(LoopbackServer::reply(200, "application/json", valid)),
       "Network Error: Response Content-Type \"application/json\" does not match any acceptable types: text/html."},
      {"empty body", replyWith(LoopbackServer::reply(200, html, "")),
       "Network Error: Response could not be serialized, input data was nil or zero length."},
      {"malformed JSON", replyWith(LoopbackServer::reply(200, html, R"({"Status":)")),
       "Network Error: Response could not be decoded because of error:\nThe given data was not valid JSON."},
      {"wrong JSON types", replyWith(LoopbackServer::reply(200, html, R"({"Status":1})")),
       "Network Error: Response could not be decoded because of error:\nExpected to decode String for key \"Status\" "
       "but found number instead."},
      {"500 with a valid body", replyWith(LoopbackServer::reply(500, html, valid)), "success"},
      {"truncated body", replyWith(LoopbackServer::reply(200, html, std::string(100, ' ')).substr(0, 110)),
       std::string(kTransport) + "transfer closed with ", true},
      {"oversized body (announced)",
       replyWith("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 40000000\r\n\r\n{"),
       std::string(kTransport) + platform::kResponseTooLargeText},
      {"oversized body (streamed)",
       [](LoopbackConnection& c) {
         if (c.readRequest().empty()) return;
         // Without a Content-Length the client cannot refuse the body up front and has to count
         // the bytes as they arrive.
         if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n")) return;
         const std::string block(1 << 20, ' ');
         // Offers up to 40 blocks of 1 MiB and stops at the first send that fails, as happens once
         // the client has dropped the connection.
         for (int i = 0; i < 40 && c.send(block); ++i) {
         }
       },
       std::string(kTransport) + platform::kResponseTooLargeText},
      {"redirect", replyWith(LoopbackServer::reply(302, html, "", "Location: http://127.0.0.1:9/elsewhere\r\n")),
       std::string(kTransport) + platform::kRedirectRefusedText + " (HTTP 302)"},
      {"self-signed TLS", nullptr, std::string(kTransport) + "SSL certificate problem: self", true},
  };
  std::printf("%-38s | %-6s | %s\n", "row", "time", "error");
  for (auto& row : rows) {
    // Both servers are declared outside the branches so that the chosen one lives through the run,
    // and each row starts with a fresh one.
    std::optional<LoopbackServer> loopback;
    std::optional<devkit::ScriptedHttpServer> tls;
    std::string address;
    if (row.script) {
      loopback.emplace(row.script);
      address = loopback->url("");
    } else if (std::string(row.name) == "refused") {
      address = "http://127.0.0.1:" + std::to_string(testing::closedLoopbackPort());
    } else {
      tls.emplace(devkit::makeSelfSignedIdentity());
      // The path has a valid answer, so if the certificate were accepted the row would read
      // "success" and fail.
      tls->on("/Probe", devkit::CannedReply::html(valid));
      address = tls->url();
    }
    const auto outcome = run(address);
    std::printf("%-38s | %5.2fs | %s\n", row.name, outcome.seconds, outcome.text.c_str());
    EXPECT_EQ(outcome.completions, 1) << row.name;
    if (row.prefixOnly) {
      // Searching backwards from position 0 can match only at the start, so this tests for a
      // prefix. The port number, for example, follows it and varies.
      EXPECT_EQ(outcome.text.rfind(row.expected, 0), 0u) << row.name << ": " << outcome.text;
    } else {
      EXPECT_EQ(outcome.text, row.expected) << row.name;
    }
    // The limit is 4 s, which is less than the 4.5 s the slow drip waits before its first byte.
    EXPECT_LT(outcome.seconds, kTimeoutSeconds + 1.0) << row.name;
    if (tls) {
      EXPECT_EQ(tls->requestCount(), 0u) << "nothing was sent to an untrusted server";
    }
  }
}

}  // namespace
}  // namespace ardenlume
