/*
 * Serves HTTP/1.1 on the loopback address with blocking sockets: an acceptor thread takes
 * connections and gives each its own thread, which reads requests in turn, passes them to the
 * handler and writes what it returns. Stream hides whether the bytes travel through TLS, so the
 * request loop has one path for both. The mutex guards the connection list and the set of open
 * descriptors, which stop() uses to wake blocked threads. The handler runs on the connection
 * threads, several at a time, so it must lock whatever state it shares.
 */
#include "devkit/local_http_server.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "devkit/http_request_head.hpp"
#include "devkit/url_path.hpp"

namespace ardenlume::devkit {
namespace {

// A code outside the table still gives a well-formed status line, such as "HTTP/1.1 418 Status".
const char* reasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// One accepted connection, plain or TLS, with blocking reads and writes.
class Stream {
 public:
  // The TLS handshake runs here, on the connection's own thread, so a slow client does not hold up
  // the acceptor. A failed handshake shows only through ok().
  Stream(int fd, SSL_CTX* tls) : fd_(fd) {
    if (tls != nullptr) {
      ssl_ = SSL_new(tls);
      SSL_set_fd(ssl_, fd_);
      if (SSL_accept(ssl_) != 1) ok_ = false;
    }
  }
  ~Stream() {
    if (ssl_ != nullptr) {
      // OpenSSL forbids a shutdown after a failed handshake or a fatal error, hence the check. The
      // descriptor stays open here; the thread that called serve() closes it.
      if (ok_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  [[nodiscard]] bool ok() const { return ok_; }

  // Bytes read, or 0 once the peer closed or anything failed.
  std::size_t read(char* buffer, std::size_t size) {
    if (!ok_) return 0;
    long n = ssl_ != nullptr ? SSL_read(ssl_, buffer, static_cast<int>(size)) : ::recv(fd_, buffer, size, 0);
    if (n <= 0) {
      ok_ = false;
      return 0;
    }
    return static_cast<std::size_t>(n);
  }

  bool write(std::string_view data) {
    // A send may take only part of the data: if 4 of 10 bytes went out, the view shrinks to the
    // last 6 and the loop goes on.
    while (ok_ && !data.empty()) {
      long n = ssl_ != nullptr ? SSL_write(ssl_, data.data(), static_cast<int>(data.size()))
                               : ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n <= 0) {
        ok_ = false;
        break;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return ok_;
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  // Once false it stays false, and later reads and writes return without touching the socket.
  bool ok_ = true;
};

}  // namespace

std::string RecordedRequest::path() const { return urlPath(target); }

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    // The sizes are compared first because strncasecmp looks at name.size() characters only;
    // without that, "Host" would match a header called "Hostname".
    if (key.size() == name.size() && strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

CannedReply CannedReply::html(std::string body, int status) { return {status, "text/html", std::move(body)}; }

CannedReply CannedReply::typed(std::optional<std::string> contentType, std::string body, int status) {
  return {status, std::move(contentType), std::move(body)};
}

CannedReply CannedReply::stall() {
  CannedReply reply;
  reply.behaviour = Behaviour::stall;
  return reply;
}

CannedReply CannedReply::closeWithoutReply() {
  CannedReply reply;
  reply.behaviour = Behaviour::closeWithoutReply;
  return reply;
}

struct LocalHttpServer::Impl {
  struct Connection {
    std::thread thread;
    // Set as the thread's last step, so joining a thread marked done does not wait for a client.
    std::atomic<bool> done{false};
  };

  Handler handler;
  SSL_CTX* tls = nullptr;
  int listenFd = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::thread acceptor;
  std::mutex mutex;
  // A list, because each thread keeps a reference to its own element and elements must not move as
  // others come and go.
  std::list<Connection> connections;
  // The descriptors stop() may shut down, guarded by the mutex.
  std::set<int> openFds;

  void acceptLoop() {
    while (!stopping) {
      const int fd = ::accept(listenFd, nullptr, nullptr);
      if (fd < 0) {
        // Shutting down the listening socket makes accept fail with EINVAL, which ends the loop.
        // Other failures, such as a client that gave up while queued, are retried.
        if (stopping || errno == EINVAL || errno == EBADF) return;
        continue;
      }
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      std::lock_guard lock(mutex);
      // A connection accepted just as stop() set the flag is dropped here instead of getting a
      // thread.
      if (stopping) {
        ::close(fd);
        return;
      }
      // Finished threads are joined on the next accept, which keeps the list from growing with the
      // number of connections served.
      reapFinished();
      openFds.insert(fd);
      auto& connection = connections.emplace_back();
      connection.thread = std::thread([this, fd, &connection] {
        serve(fd);
        {
          // The descriptor leaves the set before it is closed. In the other order the kernel could
          // give the same number to a new connection, and this erase would remove that one's
          // entry.
          std::lock_guard inner(mutex);
          openFds.erase(fd);
        }
        ::close(fd);
        connection.done = true;
      });
    }
  }

  // The caller must hold the mutex.
  void reapFinished() {
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->done) {
        it->thread.join();
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
  }

  void serve(int fd) {
    Stream stream(fd, tls);
    // Lives across requests: bytes read beyond one request are the start of the next and must not
    // be lost.
    std::string buffer;
    char chunk[64 * 1024];
    while (stream.ok() && !stopping) {
      std::size_t headerEnd;
      while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        const auto n = stream.read(chunk, sizeof chunk);
        if (n == 0) return;
        buffer.append(chunk, n);
      }
      auto head = parseRequestHead(std::string_view(buffer).substr(0, headerEnd));
      buffer.erase(0, headerEnd + 4);
      if (!head) return;
      RecordedRequest& request = head->request;
      const std::size_t contentLength = head->contentLength;
      const bool keepAlive = head->keepAlive;
      // A client that asked for this waits for it before sending the body, so it has to go out
      // before the body is read.
      if (head->expectsContinue) stream.write("HTTP/1.1 100 Continue\r\n\r\n");
      while (buffer.size() < contentLength) {
        const auto n = stream.read(chunk, sizeof chunk);
        if (n == 0) return;
        buffer.append(chunk, n);
      }
      // With a length of 10 and 14 bytes buffered, 10 become the body and 4 stay for the next
      // request.
      request.body = buffer.substr(0, contentLength);
      buffer.erase(0, contentLength);

      CannedReply reply;
      try {
        reply = handler(request);
      } catch (const std::exception& error) {
        reply = CannedReply::typed("text/plain", error.what(), 500);
      }
      if (reply.behaviour == CannedReply::Behaviour::closeWithoutReply) return;
      if (reply.behaviour == CannedReply::Behaviour::stall) {
        while (stream.read(chunk, sizeof chunk) > 0) {
        }  // until the client gives up or the server stops
        return;
      }
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
      if (reply.contentType) out += "Content-Type: " + *reply.contentType + "\r\n";
      out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
      out += reply.body;
      if (!stream.write(out) || !keepAlive) return;
    }
  }
};

LocalHttpServer::LocalHttpServer(Handler handler, std::optional<TlsIdentity> tls, std::uint16_t port)
    : impl_(std::make_unique<Impl>()) {
  static std::once_flag ignorePipe;
  // OpenSSL writes to the socket without MSG_NOSIGNAL, so a TLS client that hangs up would
  // otherwise end the whole process.
  std::call_once(ignorePipe, [] { std::signal(SIGPIPE, SIG_IGN); });
  impl_->handler = std::move(handler);
  if (tls) {
    impl_->tls = SSL_CTX_new(TLS_server_method());
    BIO* certificateBio = BIO_new_mem_buf(tls->certificatePem.data(), static_cast<int>(tls->certificatePem.size()));
    X509* certificate = PEM_read_bio_X509(certificateBio, nullptr, nullptr, nullptr);
    BIO_free(certificateBio);
    BIO* keyBio = BIO_new_mem_buf(tls->privateKeyPem.data(), static_cast<int>(tls->privateKeyPem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(keyBio);
    // The certificate goes in first, since OpenSSL then checks that the private key belongs to it.
    const bool loaded = certificate != nullptr && key != nullptr &&
                        SSL_CTX_use_certificate(impl_->tls, certificate) == 1 &&
                        SSL_CTX_use_PrivateKey(impl_->tls, key) == 1;
    // The context holds its own references, so these are released whether loading worked or not.
    X509_free(certificate);
    EVP_PKEY_free(key);
    if (!loaded) {
      // The destructor does not run when a constructor throws, so the context is freed by hand.
      SSL_CTX_free(impl_->tls);
      throw std::runtime_error("the TLS identity could not be loaded");
    }
  }
  impl_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int one = 1;
  ::setsockopt(impl_->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  // getsockname overwrites the address with the port really bound, which is how port 0 turns into
  // a usable number.
  if (::bind(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(impl_->listenFd, 64) != 0 ||
      ::getsockname(impl_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(impl_->listenFd);
    if (impl_->tls != nullptr) SSL_CTX_free(impl_->tls);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  }
  impl_->port = ntohs(address.sin_port);
  // Started last, because the thread reads the fields set above at once.
  impl_->acceptor = std::thread([impl = impl_.get()] { impl->acceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  stop();
  if (impl_->tls != nullptr) SSL_CTX_free(impl_->tls);
}

std::uint16_t LocalHttpServer::port() const { return impl_->port; }

std::string LocalHttpServer::baseUrl() const {
  return std::string(impl_->tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(impl_->port);
}

// A second call returns at once, so the destructor may follow an explicit stop(). A handler must
// not call this, as its thread would be joining itself.
void LocalHttpServer::stop() {
  if (impl_->stopping.exchange(true)) return;
  ::shutdown(impl_->listenFd, SHUT_RDWR);  // wakes the blocked accept
  // With the acceptor gone, no connection can be added while the rest are shut down.
  impl_->acceptor.join();
  ::close(impl_->listenFd);
  {
    std::lock_guard lock(impl_->mutex);
    for (int fd : impl_->openFds) ::shutdown(fd, SHUT_RDWR);  // wakes blocked reads, stalls included
  }
  // The mutex is free again by now: each thread needs it to remove its descriptor, and joining
  // under the lock would deadlock.
  for (auto& connection : impl_->connections) connection.thread.join();
  impl_->connections.clear();
}

}  // namespace ardenlume::devkit
