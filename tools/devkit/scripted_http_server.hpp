#pragma once
// The scripted HTTP server of the network tests: answers each path with the
// reply scripted for it (any status, any or no Content-Type, any body, a
// stall, a close without reply) and records every request it receives.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devkit/local_http_server.hpp"

namespace ardenlume::devkit {

class ScriptedHttpServer {
 public:
  explicit ScriptedHttpServer(std::optional<TlsIdentity> tls = std::nullopt);

  // The reply for requests to `path` (query ignored); unscripted paths get a
  // 404 "text/html" page.
  void on(const std::string& path, CannedReply reply);

  // The server's address followed by `path`.
  [[nodiscard]] std::string url(const std::string& path = "") const { return server_->baseUrl() + path; }
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  [[nodiscard]] std::size_t requestCount() const;
  void stop() { server_->stop(); }

 private:
  CannedReply answer(const RecordedRequest& request);

  mutable std::mutex mutex_;
  std::map<std::string, CannedReply> replies_;
  std::vector<RecordedRequest> requests_;
  std::unique_ptr<LocalHttpServer> server_;  // last: stops before the script goes away
};

}  // namespace ardenlume::devkit
