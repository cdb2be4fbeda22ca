#pragma once
// A bounds-checked reader of BER/DER elements (standard multi-byte tags,
// definite lengths of up to four bytes) over a span of bytes.

#include <cstdint>
#include <optional>
#include <span>

namespace ardenlume {

struct BerElement {
  std::uint32_t tag = 0;                  // the tag bytes, big-endian (0x7F61, 0x30, ...)
  std::span<const std::uint8_t> value;    // the contents
  std::span<const std::uint8_t> encoded;  // tag, length and contents
};

class BerReader {
 public:
  explicit BerReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  [[nodiscard]] bool atEnd() const { return offset_ >= bytes_.size(); }
  // The next element, or nothing when the bytes do not hold a whole one (the
  // reader then stays where it was).
  [[nodiscard]] std::optional<BerElement> next();
  // The next element with `tag`, skipping others; nothing when none is left.
  [[nodiscard]] std::optional<BerElement> find(std::uint32_t tag);

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

// The first element of `bytes` when it has `tag`.
[[nodiscard]] std::optional<BerElement> berElement(std::span<const std::uint8_t> bytes, std::uint32_t tag);
// A non-negative INTEGER's value, when it fits in 32 bits.
[[nodiscard]] std::optional<std::uint32_t> berUnsigned(const BerElement& integer);

}  // namespace ardenlume
