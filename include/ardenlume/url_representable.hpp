#pragma once
// A service address given as text or as a parsed URL value.

#include <optional>
#include <string>
#include <variant>

#include "ardenlume/export.hpp"

namespace ardenlume {

// An absolute URL that has passed parsing.
class ARDENLUME_EXPORT Url {
 public:
  // Nothing when `text` is not an absolute URL with a scheme and a host.
  [[nodiscard]] static std::optional<Url> parse(const std::string& text);
  [[nodiscard]] const std::string& absoluteString() const { return absolute_; }

 private:
  explicit Url(std::string absolute) : absolute_(std::move(absolute)) {}
  std::string absolute_;
};

class ARDENLUME_EXPORT URLRepresentable {
 public:
  URLRepresentable(std::string text) : value_(std::move(text)) {}  // NOLINT: implicit by design
  URLRepresentable(const char* text) : value_(std::string(text)) {}  // NOLINT
  URLRepresentable(Url url) : value_(std::move(url)) {}  // NOLINT

  // The address as text: the text itself, or the URL's absolute string.
  [[nodiscard]] std::string asString() const;
  // The address text followed directly by `path`; nothing is added or removed,
  // and the result is always a text value.
  [[nodiscard]] URLRepresentable appendPath(const std::string& path) const;
  // The address as a URL; nothing for text that is not a valid URL.
  [[nodiscard]] std::optional<Url> asURL() const;
  [[nodiscard]] bool isURLValue() const { return std::holds_alternative<Url>(value_); }

 private:
  std::variant<std::string, Url> value_;
};

}  // namespace ardenlume
