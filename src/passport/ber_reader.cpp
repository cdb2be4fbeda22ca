/*
 * Walks a span of BER data one element at a time and hands out views into it, so the caller's
 * bytes must outlive the elements. The reader works on a local position and moves its own offset
 * once a whole element has been checked. The free functions build on that: one takes just the
 * leading element, the other decodes an INTEGER already read.
 */
#include "passport/ber_reader.hpp"

namespace ardenlume {

std::optional<BerElement> BerReader::next() {
  std::size_t at = offset_;
  const auto size = bytes_.size();
  if (at >= size) return std::nullopt;
  std::uint32_t tag = bytes_[at++];
  // Low five bits all set announce further tag bytes, so 7F 61 becomes 0x7F61. At most three
  // follow, which keeps the tag within 32 bits.
  if ((tag & 0x1F) == 0x1F) {
    // Subsequent tag bytes carry a continuation bit; three are plenty here.
    for (int count = 0;; ++count) {
      if (at >= size || count == 3) return std::nullopt;
      const auto byte = bytes_[at++];
      tag = (tag << 8) | byte;
      if ((byte & 0x80) == 0) break;
    }
  }
  if (at >= size) return std::nullopt;
  std::size_t length = bytes_[at++];
  if (length & 0x80) {
    const std::size_t count = length & 0x7F;
    // A count of zero is the indefinite form, which is refused. The bounds test subtracts because
    // at never exceeds size here, so nothing can wrap.
    if (count == 0 || count > 4 || count > size - at) return std::nullopt;
    length = 0;
    // For example 82 01 0A gives a count of 2 and a length of 266.
    for (std::size_t i = 0; i < count; ++i) length = (length << 8) | bytes_[at++];
  }
  if (length > size - at) return std::nullopt;
  // The encoded view starts at the old offset_, so offset_ must be updated after this line.
  BerElement element{tag, bytes_.subspan(at, length), bytes_.subspan(offset_, at + length - offset_)};
  offset_ = at + length;
  return element;
}

// Skipped elements are consumed, and the contents of an element are not searched. A malformed
// element ends the search just as the end of the data does.
std::optional<BerElement> BerReader::find(std::uint32_t tag) {
  while (auto element = next()) {
    if (element->tag == tag) return element;
  }
  return std::nullopt;
}

std::optional<BerElement> berElement(std::span<const std::uint8_t> bytes, std::uint32_t tag) {
  BerReader reader(bytes);
  auto element = reader.next();
  if (!element || element->tag != tag) return std::nullopt;
  return element;
}

std::optional<std::uint32_t> berUnsigned(const BerElement& integer) {
  // A set top bit means a negative number in two's complement. It is tested before zeros are
  // stripped, as 00 80 is 128 while 80 alone is negative.
  if (integer.tag != 0x02 || integer.value.empty() || (integer.value[0] & 0x80)) return std::nullopt;
  auto value = integer.value;
  while (value.size() > 1 && value[0] == 0) value = value.subspan(1);
  // Measured after stripping, so 00 FF FF FF FF still fits.
  if (value.size() > 4) return std::nullopt;
  std::uint32_t result = 0;
  for (auto byte : value) result = (result << 8) | byte;
  return result;
}

}  // namespace ardenlume
