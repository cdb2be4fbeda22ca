#pragma once
// The sandbox verification server (development support, not kit code): serves
// every endpoint of the verification service on 127.0.0.1 with "text/html"
// JSON replies built from a fixture. It checks each request's HMAC over its
// canonical text, with the key-exchange key for "/GetKey" and with a key it
// issued for everything after, and refuses a bad signature with Status
// "false". Every call is recorded.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "devkit/local_http_server.hpp"
#include "devkit/sandbox/sandbox_fixture.hpp"

namespace ardenlume::devkit {

struct SandboxCall {
  std::string path;
  std::vector<std::string> fields;  // "var1", "var2", ... in order
  bool signatureValid = false;
};

class SandboxServer {
 public:
  // Listens on 127.0.0.1:`port` (0: a free port) until stopped or destroyed.
  SandboxServer(std::string keyExchangeKey, SandboxFixture fixture = SandboxFixture::standard(),
                std::uint16_t port = 0, std::optional<TlsIdentity> tls = std::nullopt);
  ~SandboxServer();

  [[nodiscard]] std::string url() const { return server_->baseUrl(); }
  [[nodiscard]] std::uint16_t port() const { return server_->port(); }
  [[nodiscard]] std::vector<SandboxCall> calls() const;
  void stop() { server_->stop(); }

  // The reply to one request (what the HTTP server sends back).
  [[nodiscard]] CannedReply handle(const RecordedRequest& request);

 private:
  struct Replies;

  std::string keyExchangeKey_;
  SandboxFixture fixture_;
  std::string faceText_;  // the fixture's face as base64 JPEG
  mutable std::mutex mutex_;
  std::set<std::string> issuedKeys_;
  std::uint64_t keysIssued_ = 0;
  std::vector<SandboxCall> calls_;
  std::unique_ptr<LocalHttpServer> server_;  // last: stops first
};

// The text a request's signature covers: its fields as "var1":"...",... in order.
[[nodiscard]] std::string sandboxSignedText(const std::vector<std::string>& fields);
// The HMAC-SHA256 of `text` under the UTF-8 bytes of `key`, lower-case hex.
[[nodiscard]] std::string sandboxSignature(const std::string& text, const std::string& key);

}  // namespace ardenlume::devkit
