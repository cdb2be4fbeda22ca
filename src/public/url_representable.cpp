#include "ardenlume/url_representable.hpp"

#include <curl/curl.h>

#include <memory>

namespace ardenlume {
namespace {

// The host as the address's own text gives it: after "scheme://", without
// user information and port. curl is lenient here ("https:///x" and
// "http:/h/x" both get a host from it), so the text is read as well.
std::string_view hostInText(std::string_view text) {
  const auto schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  auto authority = text.substr(schemeEnd + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? std::string_view() : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<Url> Url::parse(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
  if (!handle) return std::nullopt;
  // Strict: the text must already be an absolute URL; nothing is guessed or
  // re-encoded, so the absolute string is the text as given.
  if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  char* host = nullptr;
  const bool hasHost = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  curl_free(host);
  if (!hasHost || hostInText(text).empty()) return std::nullopt;
  for (unsigned char c : text) {
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;  // blanks and raw non-ASCII are not URL text
  }
  return Url(text);
}

std::string URLRepresentable::asString() const {
  if (const auto* url = std::get_if<Url>(&value_)) return url->absoluteString();
  return std::get<std::string>(value_);
}

URLRepresentable URLRepresentable::appendPath(const std::string& path) const {
  return URLRepresentable(asString() + path);
}

std::optional<Url> URLRepresentable::asURL() const {
  if (const auto* url = std::get_if<Url>(&value_)) return *url;
  return Url::parse(std::get<std::string>(value_));
}

}  // namespace ardenlume
