/*
 * Carries messages between pcscd's virtual reader driver and a VirtualChip over a loopback TCP
 * connection. insert() connects and starts a thread running serve(), which turns control messages
 * into resets or an ATR and passes everything else to the chip. remove() ends that thread by
 * shutting the socket down. The socket number is shared through an atomic, and whoever exchanges
 * it for -1 has the duty to close it.
 */
#include "devkit/vpcd_card.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace ardenlume::devkit {
namespace {

// Loops because recv may return only part of a message; false means the connection closed or
// failed. Quick acknowledgement is set again before every recv because Linux does not keep the
// option permanently.
bool readAll(int fd, std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // The driver writes a message's length and body apart: acknowledging at
    // once lets the body follow without waiting out a delayed acknowledgement.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
    const ssize_t n = ::recv(fd, data, size, 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeMessage(int fd, const Bytes& body) {
  // The length goes out high byte first: 300 bytes give 0x01 0x2C. Two bytes can express at most
  // 65535.
  Bytes frame{static_cast<std::uint8_t>(body.size() >> 8), static_cast<std::uint8_t>(body.size())};
  frame.insert(frame.end(), body.begin(), body.end());
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // MSG_NOSIGNAL turns a closed connection into an error return; otherwise SIGPIPE could end the
    // whole process.
    const ssize_t n = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

VpcdCard::VpcdCard(std::shared_ptr<VirtualChip> chip, std::uint16_t port) : chip_(std::move(chip)), port_(port) {}

VpcdCard::~VpcdCard() { remove(); }

bool VpcdCard::insert(double seconds) {
  // The old thread must be joined first: assigning to a std::thread that is still joinable
  // terminates the program.
  remove();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    // Each attempt takes a new socket, since one whose connect failed cannot be reused portably.
    // The deadline is checked after the attempt, so even 0 seconds tries once.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      // Set before the thread starts, because serve() reads the socket from here.
      socket_ = fd;
      answered_ = 0;
      thread_ = std::thread([this] { serve(); });
      return true;
    }
    ::close(fd);
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

void VpcdCard::remove() {
  // Shutdown wakes a recv blocked in serve(), and the join comes before close so that the thread
  // cannot use a descriptor number already given to something else.
  if (const int fd = socket_.exchange(-1); fd >= 0) {
    ::shutdown(fd, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(fd);
  } else if (thread_.joinable()) {
    thread_.join();
  }
}

void VpcdCard::serve() {
  const int fd = socket_;
  while (true) {
    std::uint8_t header[2];
    if (!readAll(fd, header, 2)) return;
    Bytes body(static_cast<std::size_t>(header[0] << 8 | header[1]));
    if (!readAll(fd, body.data(), body.size())) return;
    // Only the ATR request gets a reply; power and reset messages are carried out silently, and
    // control messages do not count towards removeAfter.
    if (body.size() == 1) {
      switch (body[0]) {
        case 0x00:  // power off
        case 0x01:  // power on
        case 0x02:  // reset
          chip_->reset();
          break;
        case 0x04:
          if (!writeMessage(fd, VirtualChip::answerToReset())) return;
          break;
        default:
          break;
      }
      continue;
    }
    // With removeAfter(3), three APDUs are answered and the fourth shuts the line down. The
    // descriptor stays open until remove() closes it.
    if (answered_ >= removeAfter_) {
      // Out of the field before answering: the reader sees the card go.
      ::shutdown(fd, SHUT_RDWR);
      return;
    }
    const Bytes response = chip_->process(body);
    ++answered_;
    if (!writeMessage(fd, response)) return;
  }
}

}  // namespace ardenlume::devkit
