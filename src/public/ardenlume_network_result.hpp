#pragma once
// The outcome of every asynchronous step inside the kit: a value or an error.

#include <utility>
#include <variant>

#include "ardenlume/ardenlume_error.hpp"

namespace ardenlume {

template <typename T>
class [[nodiscard]] ArdenlumeNetworkResult {
 public:
  static ArdenlumeNetworkResult success(T value) { return ArdenlumeNetworkResult(std::in_place_index<0>, std::move(value)); }
  static ArdenlumeNetworkResult failure(ArdenlumeError error) { return ArdenlumeNetworkResult(std::in_place_index<1>, std::move(error)); }

  [[nodiscard]] bool isSuccess() const { return state_.index() == 0; }
  [[nodiscard]] const T& value() const& { return std::get<0>(state_); }
  [[nodiscard]] T&& value() && { return std::get<0>(std::move(state_)); }
  [[nodiscard]] const ArdenlumeError& error() const { return std::get<1>(state_); }

 private:
  template <std::size_t I, typename V>
  ArdenlumeNetworkResult(std::in_place_index_t<I> tag, V&& v) : state_(tag, std::forward<V>(v)) {}
  std::variant<T, ArdenlumeError> state_;
};

}  // namespace ardenlume
