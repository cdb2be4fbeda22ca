#pragma once
// The headers every request of an HTTP session carries: accepted encodings,
// the user's languages and a User-Agent naming the host application, the
// operating system and the HTTP client.

#include <string>
#include <vector>

#include "ardenlume/platform/files.hpp"
#include "ardenlume/platform/http.hpp"

namespace ardenlume::platform {

// "<app>/<version> (<identifier>; build:<build>; <system> <major.minor.patch>) <clientToken>".
[[nodiscard]] HttpHeaders defaultHttpHeaders(const HostAppInfo& app, const std::vector<std::string>& languages,
                                             const DeviceInfo& device, const std::string& clientToken);

// The user's languages from LANGUAGE, else LC_ALL, LC_MESSAGES or LANG, as
// language tags ("en-US"); "en" when none is set.
[[nodiscard]] std::vector<std::string> preferredLanguages();

// The file name of the running program; empty when it cannot be found.
[[nodiscard]] std::string runningExecutableName();

}  // namespace ardenlume::platform
