#pragma once
// A value or the chip reader's error, for the parsing steps of a chip read.

#include <utility>
#include <variant>

#include "passport/chip_reader_error.hpp"

namespace ardenlume {

template <typename T>
class [[nodiscard]] ChipResult {
 public:
  ChipResult(T value) : state_(std::in_place_index<0>, std::move(value)) {}               // NOLINT: implicit by design
  ChipResult(ChipReaderError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT: implicit by design

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T& value() & { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const T& operator*() const& { return value(); }
  [[nodiscard]] const T* operator->() const { return &value(); }
  [[nodiscard]] const ChipReaderError& error() const { return std::get<1>(state_); }

 private:
  std::variant<T, ChipReaderError> state_;
};

}  // namespace ardenlume
