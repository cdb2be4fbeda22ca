#pragma once
// Puts a virtual chip into pcscd's virtual reader (the vpcd driver): the card
// side connects to the driver's TCP port and answers its messages, each a
// 2-byte big-endian length and a body. A 1-byte body is a control message
// (0x00 power off, 0x01 power on, 0x02 reset, 0x04 send the ATR); anything
// else is an APDU. Closing the connection takes the card out of the reader.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "devkit/virtual_chip.hpp"

namespace ardenlume::devkit {

inline constexpr std::uint16_t kVpcdPort = 35963;

class VpcdCard {
 public:
  explicit VpcdCard(std::shared_ptr<VirtualChip> chip, std::uint16_t port = kVpcdPort);
  ~VpcdCard();
  VpcdCard(const VpcdCard&) = delete;
  VpcdCard& operator=(const VpcdCard&) = delete;

  // Connects (retrying while the driver is not listening yet) and serves on
  // a thread of its own; false when no connection came within `seconds`.
  bool insert(double seconds = 10);
  // Takes the card out: the connection closes.
  void remove();
  // The card leaves the reader after answering this many APDUs.
  void removeAfter(std::size_t apdus) { removeAfter_ = apdus; }
  [[nodiscard]] std::size_t apdusAnswered() const { return answered_; }

 private:
  void serve();

  std::shared_ptr<VirtualChip> chip_;
  std::uint16_t port_;
  std::atomic<int> socket_{-1};
  std::thread thread_;
  std::atomic<std::size_t> answered_{0};
  std::atomic<std::size_t> removeAfter_{SIZE_MAX};
};

}  // namespace ardenlume::devkit
