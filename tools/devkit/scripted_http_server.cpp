/*
 * Serves the replies a test has scripted by path and logs what was asked; the HTTP server calls
 * back into `answer`, so one mutex guards both script and log, and readers get copies.
 */
#include "devkit/scripted_http_server.hpp"

namespace ardenlume::devkit {

ScriptedHttpServer::ScriptedHttpServer(std::optional<TlsIdentity> tls)
    : server_(std::make_unique<LocalHttpServer>([this](const RecordedRequest& r) { return answer(r); },
                                                std::move(tls))) {}

void ScriptedHttpServer::on(const std::string& path, CannedReply reply) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::move(reply);
}

std::vector<RecordedRequest> ScriptedHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::size_t ScriptedHttpServer::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

CannedReply ScriptedHttpServer::answer(const RecordedRequest& request) {
  std::lock_guard lock(mutex_);
  // Logged before the lookup, so a request that ends in the 404 counts too.
  requests_.push_back(request);
  auto it = replies_.find(request.path());
  if (it == replies_.end()) return CannedReply::html("<html><body>Not Found</body></html>", 404);
  return it->second;
}

}  // namespace ardenlume::devkit
