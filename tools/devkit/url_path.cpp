#include "devkit/url_path.hpp"

namespace ardenlume::devkit {

std::string urlPath(std::string_view url) {
  const auto scheme = url.find("://");
  // The host ends at the first of these; a '/' inside the query is not a path.
  const auto start = url.find_first_of("/?#", scheme == std::string_view::npos ? 0 : scheme + 3);
  if (start == std::string_view::npos || url[start] != '/') return "/";
  return std::string(url.substr(start, url.find_first_of("?#", start) - start));
}

}  // namespace ardenlume::devkit
