#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests, tools and benchmarks (not
// kit code): one thread per connection, keep-alive, optional TLS. A handler
// decides every answer, including a stall or a close without any reply.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ardenlume/platform/http.hpp"

namespace ardenlume::devkit {

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  platform::HttpHeaders headers;
  std::string body;

  // The target without its query.
  [[nodiscard]] std::string path() const;
  // The first header of that name, in any letter case.
  [[nodiscard]] std::optional<std::string> header(std::string_view name) const;
};

struct CannedReply {
  enum class Behaviour {
    reply,              // status, headers and body
    stall,              // keep the connection open and never answer
    closeWithoutReply,  // close the connection without a byte
  };
  int status = 200;
  std::optional<std::string> contentType = "text/html";  // nothing: no Content-Type header at all
  std::string body;
  Behaviour behaviour = Behaviour::reply;

  [[nodiscard]] static CannedReply html(std::string body, int status = 200);
  [[nodiscard]] static CannedReply typed(std::optional<std::string> contentType, std::string body, int status = 200);
  [[nodiscard]] static CannedReply stall();
  [[nodiscard]] static CannedReply closeWithoutReply();
};

// A server certificate chain and its private key, both PEM.
struct TlsIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

class LocalHttpServer {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  // Listens on 127.0.0.1:`port` (0: a free port) until stopped or destroyed;
  // with `tls`, speaks HTTPS with that identity. Throws when it cannot listen.
  explicit LocalHttpServer(Handler handler, std::optional<TlsIdentity> tls = std::nullopt, std::uint16_t port = 0);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // "http://127.0.0.1:<port>" (https with TLS).
  [[nodiscard]] std::string baseUrl() const;
  // Closes every connection, stalled ones included, and waits for them.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ardenlume::devkit
