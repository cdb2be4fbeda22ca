#pragma once
// HTTP: the one way the kit talks to the verification server. A client makes
// sessions; a session carries the settings fixed at its creation (time-out,
// default headers, trust, reply size limit) and sends requests off the main
// run loop, side by side. Every request completes exactly once, on the main
// run loop, unless its handle is released or cancelled first: then the
// transfer is aborted and the completion never runs.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/files.hpp"

namespace ardenlume::platform {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct ARDENLUME_EXPORT HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  HttpHeaders headers;  // sent after the session's default headers, replacing same-named ones
  std::string body;
  // Follow redirects to the same scheme. Off: a redirect reply is a transport
  // failure and the body is never sent anywhere else.
  bool followRedirects = false;
};

struct ARDENLUME_EXPORT HttpResponse {
  long statusCode = 0;
  // The Content-Type header as the server sent it; nothing when it sent none.
  std::optional<std::string> contentType;
  std::string body;
};

// A response, or the transport's description of why there is none (refused
// connection, time-out, rejected certificate...).
struct ARDENLUME_EXPORT HttpOutcome {
  std::optional<HttpResponse> response;
  std::string error;
};

using HttpCompletion = std::function<void(HttpOutcome)>;

inline constexpr std::size_t kDefaultMaximumResponseBytes = 32u * 1024u * 1024u;

struct ARDENLUME_EXPORT HttpSessionSettings {
  // Longest wait for data on a request, in seconds.
  double timeoutSeconds = 60.0;
  // A reply body above this size ends the transfer as a transport failure.
  std::size_t maximumResponseBytes = kDefaultMaximumResponseBytes;
};

// Transport failure texts of redirects and oversized replies.
inline constexpr const char* kRedirectRefusedText = "Redirect not followed";
inline constexpr const char* kResponseTooLargeText = "Response larger than the session allows";

class ARDENLUME_EXPORT HttpSession {
 public:
  virtual ~HttpSession() = default;
  // Sends `request`; `completion` runs once, on the main run loop, unless the
  // handle goes first. Releasing the session aborts its transfers too.
  [[nodiscard]] virtual CancelablePtr send(HttpRequest request, HttpCompletion completion) = 0;
  // The headers the session adds to every request.
  [[nodiscard]] virtual const HttpHeaders& defaultHeaders() const = 0;
};

class ARDENLUME_EXPORT HttpClient {
 public:
  virtual ~HttpClient() = default;
  [[nodiscard]] virtual std::shared_ptr<HttpSession> makeSession(const HttpSessionSettings& settings) = 0;
};

// What the User-Agent says about the host application; empty parts read "Unknown".
struct ARDENLUME_EXPORT HostAppInfo {
  std::string executableName;  // empty: the running program's file name
  std::string shortVersion;
  std::string identifier;
  std::string buildNumber;
};

struct ARDENLUME_EXPORT CurlHttpClientOptions {
  // Trusted certificate authorities in PEM; empty for the system's store.
  // Peer and host name are always verified.
  std::filesystem::path caFile;
  HostAppInfo app;
  // Preferred languages, most wanted first; empty: taken from LANGUAGE/LANG.
  std::vector<std::string> languages;
};

// The libcurl client. One worker thread runs every transfer of every session
// side by side (curl multi) and posts completions to `dispatcher`'s main run
// loop. Releasing a handle, a session or the client never waits for it.
[[nodiscard]] ARDENLUME_EXPORT std::shared_ptr<HttpClient> makeCurlHttpClient(std::shared_ptr<Dispatcher> dispatcher,
                                                             DeviceInfo device, CurlHttpClientOptions options = {});

}  // namespace ardenlume::platform
