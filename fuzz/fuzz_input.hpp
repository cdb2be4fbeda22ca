#pragma once
// What every fuzz target shares: the input as bytes and text, and a small
// cursor that takes selector bytes off its front.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardenlume::fuzz {

using Bytes = std::vector<std::uint8_t>;

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // The next byte, 0 once the input is used up.
  std::uint8_t take() { return offset_ < size_ ? data_[offset_++] : 0; }
  // Up to `count` of the next bytes.
  Bytes take(std::size_t count) {
    const std::size_t n = count < size_ - offset_ ? count : size_ - offset_;
    Bytes out(data_ + offset_, data_ + offset_ + n);
    offset_ += n;
    return out;
  }
  Bytes rest() { return take(size_ - offset_); }
  [[nodiscard]] bool done() const { return offset_ >= size_; }
  std::string restText() {
    const auto bytes = rest();
    return std::string(bytes.begin(), bytes.end());
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t offset_ = 0;
};

}  // namespace ardenlume::fuzz
