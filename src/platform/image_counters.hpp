#pragma once
// Counts of the expensive things done to pixels, so tests and benchmarks can
// tell a view from a copy and see how often an image is encoded.

#include <atomic>
#include <cstdint>

namespace ardenlume::platform {

struct ImageCounters {
  std::atomic<std::uint64_t> pixelCopies{0};  // whole-image pixel copies
  std::atomic<std::uint64_t> jpegEncodes{0};

  void countCopy() { pixelCopies.fetch_add(1, std::memory_order_relaxed); }
  void countEncode() { jpegEncodes.fetch_add(1, std::memory_order_relaxed); }
};

[[nodiscard]] ImageCounters& imageCounters();

}  // namespace ardenlume::platform
