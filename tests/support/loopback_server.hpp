#pragma once
// A raw TCP server on 127.0.0.1 for the HTTP client's own tests: each
// accepted connection runs a script that reads the request and writes
// whatever bytes, at whatever pace, the test wants (a stall, a slow drip, a
// truncated reply). It counts connections accepted and closed by the client.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ardenlume::testing {

class LoopbackConnection {
 public:
  LoopbackConnection(int fd, const std::atomic<bool>& stopping, std::atomic<int>& closedByClient)
      : fd_(fd), stopping_(stopping), closedByClient_(closedByClient) {}
  // The request head and its Content-Length body; empty when the peer left first.
  std::string readRequest();
  // False once the peer has gone.
  bool send(const std::string& bytes);
  // Waits until the client closes the connection (true, and counted) or the server stops.
  bool waitForClose();
  // Waits `duration` unless the server stops; false when it stopped.
  bool pause(std::chrono::milliseconds duration);

 private:
  int fd_;
  const std::atomic<bool>& stopping_;
  std::atomic<int>& closedByClient_;
};

class LoopbackServer {
 public:
  using Script = std::function<void(LoopbackConnection&)>;
  explicit LoopbackServer(Script script);
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  [[nodiscard]] std::string url(const std::string& path = "/") const;
  [[nodiscard]] int accepted() const { return accepted_->load(); }
  // Connections the client closed while the script waited for it to.
  [[nodiscard]] int closedByClient() const { return closedByClient_->load(); }
  // Closes every connection and waits for the scripts to end.
  void stop();

  // A complete reply: status line, Content-Type (if any), Content-Length, body.
  [[nodiscard]] static std::string reply(int status, const std::string& contentType, const std::string& body,
                                         const std::string& extraHeaders = "");

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<std::atomic<int>> accepted_ = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> closedByClient_ = std::make_shared<std::atomic<int>>(0);
};

// A port on 127.0.0.1 where nothing listens.
[[nodiscard]] std::uint16_t closedLoopbackPort();

}  // namespace ardenlume::testing
