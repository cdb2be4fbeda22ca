/*
 * Accepts TCP connections on one thread and gives each its own thread, which runs a copy of the
 * script on a LoopbackConnection and closes the descriptor when the script returns. Waits for
 * input are cut into short polls so that the shared stopping flag is noticed soon. stop() sets
 * that flag, joins the acceptor, then the connection threads, and closes the listener last.
 */
#include "support/loopback_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ardenlume::testing {
namespace {

// Bounds how long a quiet socket can delay noticing a stop.
constexpr int kPollStepMs = 20;

int listenOnLoopback(std::uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  const int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, so servers running side by side do not collide;
  // getsockname below reads back the number picked.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    ::close(fd);
    throw std::runtime_error("listen");
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

// Readable within one poll step, or false.
bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, kPollStepMs) > 0;
}

}  // namespace

// Tests for a complete request before each wait, so a body that came along with the head returns
// at once. With the blank line found at 60 and a Content-Length of 5, it returns when 60 + 4 + 5 =
// 69 bytes are in. A stop gives an empty string, as a lost peer does.
std::string LoopbackConnection::readRequest() {
  std::string data;
  char buffer[4096];
  std::size_t headEnd = std::string::npos;
  std::size_t wanted = 0;
  while (!stopping_.load()) {
    if (headEnd != std::string::npos && data.size() >= headEnd + 4 + wanted) return data;
    if (!readable(fd_)) continue;
    const long n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    data.append(buffer, static_cast<std::size_t>(n));
    if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
      const auto at = data.find("Content-Length:");
      // The 15 skips the header name and its colon; strtoul passes over the space and stops at the
      // line end. A match beyond the head is body text and leaves `wanted` at 0.
      if (at != std::string::npos && at < headEnd) wanted = std::strtoul(data.c_str() + at + 15, nullptr, 10);
    }
  }
  return {};
}

bool LoopbackConnection::send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE and
    // end the test process. A short write is continued from `sent`.
    const long n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool LoopbackConnection::waitForClose() {
  char buffer[1024];
  while (!stopping_.load()) {
    if (!readable(fd_)) continue;
    // Bytes that still arrive are read and dropped; left unread they would keep the socket
    // readable and hide the close.
    if (::recv(fd_, buffer, sizeof buffer, 0) <= 0) {
      closedByClient_.fetch_add(1);
      return true;
    }
  }
  return false;
}

bool LoopbackConnection::pause(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  while (!stopping_.load() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return !stopping_.load();
}

struct LoopbackServer::Impl {
  int listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex mutex;
  std::vector<std::thread> connections;
};

LoopbackServer::LoopbackServer(Script script) : impl_(std::make_unique<Impl>()) {
  impl_->listener = listenOnLoopback(impl_->port);
  impl_->acceptor = std::thread([impl = impl_.get(), script = std::move(script), accepted = accepted_,
                                 closed = closedByClient_] {
    while (!impl->stopping.load()) {
      if (!readable(impl->listener)) continue;
      const int fd = ::accept4(impl->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      accepted->fetch_add(1);
      std::lock_guard lock(impl->mutex);
      impl->connections.emplace_back([impl, fd, script, closed] {
        LoopbackConnection connection(fd, impl->stopping, *closed);
        script(connection);
        ::close(fd);
      });
    }
  });
}

LoopbackServer::~LoopbackServer() { stop(); }

void LoopbackServer::stop() {
  // Only the first call does the work, so a test may stop the server itself before the destructor
  // does.
  if (impl_->stopping.exchange(true)) return;
  // With the acceptor gone no thread can be added, so the list taken below is complete.
  if (impl_->acceptor.joinable()) impl_->acceptor.join();
  std::vector<std::thread> connections;
  {
    std::lock_guard lock(impl_->mutex);
    connections.swap(impl_->connections);
  }
  for (auto& thread : connections) thread.join();
  ::close(impl_->listener);
}

std::string LoopbackServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + path;
}

std::string LoopbackServer::reply(int status, const std::string& contentType, const std::string& body,
                                  const std::string& extraHeaders) {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  // extraHeaders goes in as it is: each header in it must end with its own CRLF.
  head += "Content-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n";
  return head + body;
}

std::uint16_t closedLoopbackPort() {
  std::uint16_t port = 0;
  const int fd = listenOnLoopback(port);
  ::close(fd);  // nothing listens there any more
  return port;
}

}  // namespace ardenlume::testing
