#pragma once
// The kit's one result type: a value or an error, never both. Every step that
// can fail returns one; nothing throws across the kit's boundary.
//
//   Result<Image> decoded = decodeImage(bytes);
//   if (!decoded) return decoded.error();
//   Status saved = save(*decoded);           // Result<void>: success or an error
//
// The error type defaults to ArdenlumeError (what the host sees); an area with
// its own error type names it (Result<Bytes, ChipReaderError>). Reading the
// value of an error, or the error of a value, is a programming fault and ends
// the process with a message rather than throwing.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "ardenlume/ardenlume_error.hpp"

namespace ardenlume {

namespace result_detail {
[[noreturn]] inline void misuse(const char* what) {
  std::fprintf(stderr, "ardenlume: %s\n", what);
  std::abort();
}
}  // namespace result_detail

template <typename T, typename E = ArdenlumeError>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<std::remove_cvref_t<T>, std::remove_cvref_t<E>>,
                "a result's value and error types must differ");

 public:
  using value_type = T;
  using error_type = E;

  // (Parameters are not called value or error: a function-pointer T would
  // shadow the accessors.)
  Result(T held) : state_(std::in_place_index<0>, std::move(held)) {}     // NOLINT: implicit by design
  Result(E failed) : state_(std::in_place_index<1>, std::move(failed)) {}  // NOLINT: implicit by design
  // Builds the value in place from anything T is constructible from (not E).
  template <typename U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, Result> && !std::is_same_v<std::remove_cvref_t<U>, T> &&
             !std::is_same_v<std::remove_cvref_t<U>, E> && std::is_convertible_v<U &&, T> &&
             !std::is_convertible_v<U &&, E>)
  Result(U&& held) : state_(std::in_place_index<0>, std::forward<U>(held)) {}  // NOLINT: implicit by design

  // The same, spelled out where a completion reads better with them.
  [[nodiscard]] static Result success(T held) { return Result(std::move(held)); }
  [[nodiscard]] static Result failure(E failed) { return Result(std::move(failed)); }

  [[nodiscard]] bool ok() const { return state_.index() == 0; }
  [[nodiscard]] bool isSuccess() const { return ok(); }
  explicit operator bool() const { return ok(); }

  [[nodiscard]] const T& value() const& { return *checkedValue(); }
  [[nodiscard]] T& value() & { return *checkedValue(); }
  [[nodiscard]] T&& value() && { return std::move(*checkedValue()); }
  [[nodiscard]] const T& operator*() const& { return value(); }
  [[nodiscard]] T& operator*() & { return value(); }
  [[nodiscard]] T&& operator*() && { return std::move(*this).value(); }
  [[nodiscard]] const T* operator->() const { return checkedValue(); }
  [[nodiscard]] T* operator->() { return checkedValue(); }

  template <typename U>
  [[nodiscard]] T value_or(U&& fallback) const& {
    return ok() ? value() : static_cast<T>(std::forward<U>(fallback));
  }
  template <typename U>
  [[nodiscard]] T value_or(U&& fallback) && {
    return ok() ? std::move(*this).value() : static_cast<T>(std::forward<U>(fallback));
  }

  [[nodiscard]] const E& error() const& { return *checkedError(); }
  [[nodiscard]] E&& error() && { return std::move(*checkedError()); }

 private:
  const T* checkedValue() const {
    const T* v = std::get_if<0>(&state_);
    if (v == nullptr) result_detail::misuse("value() read from a result holding an error");
    return v;
  }
  T* checkedValue() {
    T* v = std::get_if<0>(&state_);
    if (v == nullptr) result_detail::misuse("value() read from a result holding an error");
    return v;
  }
  const E* checkedError() const {
    const E* e = std::get_if<1>(&state_);
    if (e == nullptr) result_detail::misuse("error() read from a result holding a value");
    return e;
  }
  E* checkedError() {
    E* e = std::get_if<1>(&state_);
    if (e == nullptr) result_detail::misuse("error() read from a result holding a value");
    return e;
  }

  std::variant<T, E> state_;
};

// Success without a value, or an error.
template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  Result(E failed) : error_(std::in_place, std::move(failed)) {}  // NOLINT: implicit by design

  [[nodiscard]] bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }

  [[nodiscard]] const E& error() const& {
    if (!error_) result_detail::misuse("error() read from a successful status");
    return *error_;
  }
  [[nodiscard]] E&& error() && {
    if (!error_) result_detail::misuse("error() read from a successful status");
    return std::move(*error_);
  }

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

// The successful Status, for readability at return sites.
[[nodiscard]] inline Status okStatus() { return {}; }

}  // namespace ardenlume

#define ARDENLUME_RESULT_CONCAT_INNER(a, b) a##b
#define ARDENLUME_RESULT_CONCAT(a, b) ARDENLUME_RESULT_CONCAT_INNER(a, b)

// Returns the error of `expr` (a Result or Status) from the enclosing function.
#define ARDENLUME_RETURN_IF_ERROR(expr)                                                      \
  do {                                                                                       \
    auto&& ardenlume_status_ = (expr);                                                       \
    if (!ardenlume_status_.ok()) return std::move(ardenlume_status_).error();                \
  } while (false)

// `lhs = *expr` when `expr` holds a value; otherwise returns its error.
//   ARDENLUME_ASSIGN_OR_RETURN(auto image, decodeImage(bytes));
#define ARDENLUME_ASSIGN_OR_RETURN(lhs, expr) \
  ARDENLUME_ASSIGN_OR_RETURN_IMPL(ARDENLUME_RESULT_CONCAT(ardenlume_result_, __LINE__), lhs, expr)
#define ARDENLUME_ASSIGN_OR_RETURN_IMPL(tmp, lhs, expr)     \
  auto tmp = (expr);                                       \
  if (!tmp.ok()) return std::move(tmp).error();            \
  lhs = std::move(tmp).value()
