/*
 * Builds the default request headers and gathers some of their inputs from the environment and the
 * running process. preferredLanguages returns tags in the order defaultHttpHeaders ranks them, and
 * runningExecutableName fills in when the application gives no executable name. Other empty names
 * become "Unknown", so the User-Agent keeps its shape.
 */
#include "platform/http_default_headers.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace ardenlume::platform {
namespace {

std::string orUnknown(const std::string& value) { return value.empty() ? "Unknown" : value; }

// "6.1.0-18-amd64" -> "6.1.0"; missing parts read 0.
std::string majorMinorPatch(const std::string& version) {
  int parts[3] = {0, 0, 0};
  std::size_t pos = 0;
  // Reading ends at the first part not followed by a dot: "5.15-rc1" stores 5 and 15, stops at the
  // dash and gives "5.15.0". An empty string gives "0.0.0".
  for (int i = 0; i < 3 && pos < version.size(); ++i) {
    if (version[pos] < '0' || version[pos] > '9') break;
    int value = 0;
    while (pos < version.size() && version[pos] >= '0' && version[pos] <= '9') {
      value = value * 10 + (version[pos] - '0');
      ++pos;
    }
    parts[i] = value;
    if (pos < version.size() && version[pos] == '.') {
      ++pos;
    } else {
      break;
    }
  }
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]);
}

// "en_US.UTF-8@euro" -> "en-US"; "C" and "POSIX" name no language.
std::string languageTag(std::string locale) {
  // The cut comes before the test for "C", so "C.UTF-8" also counts as no language. With neither
  // separator present, find_first_of returns npos and the whole string is kept.
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  for (auto& c : locale) {
    if (c == '_') c = '-';
  }
  return locale;
}

}  // namespace

HttpHeaders defaultHttpHeaders(const HostAppInfo& app, const std::vector<std::string>& languages,
                               const DeviceInfo& device, const std::string& clientToken) {
  std::string acceptLanguage;
  // At most six languages are sent, weighted from 1.0 down to 0.5 in steps of 0.1: {"de-DE", "en"}
  // gives "de-DE;q=1.0, en;q=0.9".
  for (std::size_t i = 0; i < languages.size() && i < 6; ++i) {
    char quality[8];
    std::snprintf(quality, sizeof quality, "%.1f", 1.0 - 0.1 * static_cast<double>(i));
    if (!acceptLanguage.empty()) acceptLanguage += ", ";
    acceptLanguage += languages[i] + ";q=" + quality;
  }
  const std::string name = app.executableName.empty() ? runningExecutableName() : app.executableName;
  std::ostringstream agent;
  agent << orUnknown(name) << "/" << orUnknown(app.shortVersion) << " (" << orUnknown(app.identifier)
        << "; build:" << orUnknown(app.buildNumber) << "; " << orUnknown(device.systemName) << " "
        << majorMinorPatch(device.systemVersion) << ") " << clientToken;
  return {
      {"Accept-Encoding", "br;q=1.0, gzip;q=0.9, deflate;q=0.8"},
      {"Accept-Language", acceptLanguage},
      {"User-Agent", agent.str()},
  };
}

std::vector<std::string> preferredLanguages() {
  std::vector<std::string> out;
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0') {
    std::stringstream stream(list);
    for (std::string item; std::getline(stream, item, ':');) {
      // LANGUAGE is a colon-separated list in order of preference; empty items and "C" are
      // dropped. If nothing remains, the single-locale variables below are tried.
      if (auto tag = languageTag(item); !tag.empty()) out.push_back(tag);
    }
  }
  if (out.empty()) {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* value = std::getenv(variable);
      if (value == nullptr || *value == '\0') continue;
      if (auto tag = languageTag(value); !tag.empty()) out.push_back(tag);
      // The first variable that is set decides, even when it names no language: LC_ALL=C with
      // LANG=de_DE ends in "en", not "de-DE".
      break;
    }
  }
  if (out.empty()) out.push_back("en");
  return out;
}

std::string runningExecutableName() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An unreadable link gives an empty name, which the User-Agent shows as "Unknown".
  return ec ? std::string() : path.filename().string();
}

}  // namespace ardenlume::platform
