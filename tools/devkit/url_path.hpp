#pragma once
// The path an HTTP request names, as servers and logs show it: of an absolute
// URL ("https://host/a/b?x=1") or of a request target ("/a/b?x=1"), without
// the query; "/" when the URL names only its host.

#include <string>
#include <string_view>

namespace ardenlume::devkit {

[[nodiscard]] std::string urlPath(std::string_view url);

}  // namespace ardenlume::devkit
