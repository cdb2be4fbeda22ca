/*
 * Builds the client for the verification server and carries its requests: the unsigned version
 * check, the key request and the shared path for signed posts. sendSigned signs the canonical
 * text, posts the fields as JSON, validates and logs the reply, and passes on the body or a
 * network error. Both kinds of request go out through send, which lists each handle in a table
 * shared by the copies of the service until the reply comes. The key request is signed with the
 * configured exchange key; sendSigned's callers supply the key in every case.
 */
#include "network/api_service.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>

#include "ardenlume/ardenlume_configuration.hpp"
#include "extensions/image_helpers.hpp"
#include "logging/log.hpp"
#include "public/text_case.hpp"

namespace ardenlume {
namespace {

// The reply as the debug log shows it: keys never appear in the log.
std::string loggedReply(const std::string& body, bool redactKey) {
  // Checked first because dump throws on strings that are not UTF-8.
  if (!text::isValidUtf8(body)) return "debug data";
  if (!redactKey) return body;
  // A reply that may hold a key is shown only as the object it parses to,
  // with the key replaced; a body that does not parse to one could hold it
  // anywhere.
  auto json = nlohmann::ordered_json::parse(body, nullptr, false);
  // With exceptions turned off, a failed parse gives a discarded value instead of throwing.
  if (json.is_discarded() || !json.is_object()) return "debug data";
  if (json.contains("Key")) json["Key"] = "<redacted>";
  return json.dump();
}

// Bytes that are not UTF-8 are read as Latin-1, as the platform's text reading does.
std::string replyText(const std::string& body) {
  if (text::isValidUtf8(body)) return body;
  std::string out;
  out.reserve(body.size() * 2);
  for (unsigned char c : body) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Codes 0x80 to 0xFF take two bytes, hence the doubled reserve: 0xE9 becomes 0xC3 (0xC0 | 3)
      // and 0xA9 (0x80 | 0x29).
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// The handles of the requests in flight, by request number. Main run loop only.
struct APIService::InFlight {
  std::uint64_t next = 0;
  std::map<std::uint64_t, platform::CancelablePtr> handles;
};

APIService::APIService(std::shared_ptr<platform::HttpSession> session, Url serviceURL, std::string clientName,
                       std::shared_ptr<platform::Clock> clock)
    : session_(std::move(session)),
      inFlight_(std::make_shared<InFlight>()),
      serviceURL_(std::move(serviceURL)),
      clientName_(std::move(clientName)),
      clock_(std::move(clock)) {}

ArdenlumeNetworkResult<APIService> APIService::make(const ScannerConfiguration& configuration,
                                                    const platform::Environment& environment) {
  auto url = configuration.url.asURL();
  if (!url) {
    return ArdenlumeNetworkResult<APIService>::failure(
        ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(configuration.url)));
  }
  if (!environment.http || !environment.dispatcher) {
    return ArdenlumeNetworkResult<APIService>::failure(
        ArdenlumeError::failed(TextError::make("The environment has no HTTP client")));
  }
  platform::HttpSessionSettings settings;
  settings.timeoutSeconds = ArdenlumeConfiguration().networkTimeout();
  // Without a clock in the environment, request times come from the system clock.
  auto clock = environment.clock ? environment.clock : std::make_shared<platform::SystemClock>();
  return ArdenlumeNetworkResult<APIService>::success(
      APIService(environment.http->makeSession(settings), *url, configuration.client, std::move(clock)));
}

void APIService::send(platform::HttpRequest request, platform::HttpCompletion completion) const {
  const std::uint64_t id = inFlight_->next++;
  // The callback is handed to the session, so a strong pointer in it could keep the table and its
  // handles alive after the last copy of the service is gone.
  std::weak_ptr<InFlight> weak = inFlight_;
  auto handle = session_->send(std::move(request), [weak, id, completion = std::move(completion)](
                                                       platform::HttpOutcome outcome) {
    // Erased before the completion runs, so a completion that releases the last copy of the
    // service does not find its own request still listed.
    if (auto inFlight = weak.lock()) inFlight->handles.erase(id);
    completion(std::move(outcome));
  });
  // Stored after the session's send returns, so the session must not complete the request inside
  // that call: the erase would find nothing and the handle would stay listed.
  inFlight_->handles.emplace(id, std::move(handle));
}

std::string APIService::endpoint(const std::string& path) const {
  return URLRepresentable(serviceURL_).appendPath(path).asString();
}

std::vector<std::string> APIService::withTime(std::vector<std::string> values) const {
  // One reading serves both values, so the stamp and the offset describe the same moment.
  const Date now = clock_->now();
  values.push_back(currentTimestamp(now));
  values.push_back(offsetString(now));
  return values;
}

std::vector<std::string> APIService::withClientAndTime(std::vector<std::string> values) const {
  values.push_back(clientName_);
  return withTime(std::move(values));
}

std::string APIService::imageFieldText(const platform::ImagePtr& image) {
  const auto jpeg = jpegForUpload(image, 1);
  return jpeg ? platform::base64Encode(*jpeg) : std::string();
}

void APIService::sendSigned(const std::string& path, const RequestFields& fields, const std::string& canonical,
                            const std::string& key, bool redactKey,
                            NetworkCompletion<std::string> completion) const {
  platform::HttpRequest request{"POST", endpoint(path), signedHeaders(hmac(canonical, HMACAlgorithm::sha256, key)),
                                jsonBody(fields)};
  send(std::move(request), [redactKey, completion = std::move(completion)](platform::HttpOutcome outcome) {
    auto reply = validateReply(outcome);
    // Has to come before the body is moved into the completion below.
    Log::log(LogLevel::debug, [&] { return reply.body ? loggedReply(*reply.body, redactKey) : "debug data"; });
    if (!reply.body) return completion(ArdenlumeNetworkResult<std::string>::failure(networkError(reply.failure)));
    completion(ArdenlumeNetworkResult<std::string>::success(std::move(*reply.body)));
  });
}

void APIService::verifyWebService(NetworkCompletion<bool> completion) const {
  send({"GET", endpoint("/drsVersion"), {}, {}, /*followRedirects=*/true},
                 [completion = std::move(completion)](platform::HttpOutcome outcome) {
                   if (!outcome.response) {
                     return completion(ArdenlumeNetworkResult<bool>::failure(
                         networkError(transportFailureText(outcome.error))));
                   }
                   if (outcome.response->body.empty()) {
                     return completion(ArdenlumeNetworkResult<bool>::failure(networkError(kEmptyReplyText)));
                   }
                   // Bytes below 0x80 are the same in Latin-1 and UTF-8, so the search for the
                   // ASCII marker works on either kind of reply.
                   const std::string text = replyText(outcome.response->body);
                   if (text.find("WS Version") == std::string::npos) {
                     return completion(ArdenlumeNetworkResult<bool>::failure(
                         ArdenlumeError::initializationFailed(InitializationFailureReason::webServiceNotAllowed())));
                   }
                   Log::info(text);
                   completion(ArdenlumeNetworkResult<bool>::success(true));
                 });
}

void APIService::getKey(NetworkCompletion<GetKeyResponse> completion) const {
  // With no values of its own, the request holds the client name, the time stamp and the zone
  // offset, in that order. Body and signature use the same fields; building them twice could give
  // two different times.
  const auto fields = makeRequestFields(withClientAndTime({}));
  // The reply carries the key for later requests, so its log line has to be redacted.
  sendSignedRequest<GetKeyResponse>("/GetKey", fields, canonicalText(fields),
                                    ArdenlumeConfiguration().keyExchangeKey, std::move(completion),
                                    /*redactKey=*/true);
}

}  // namespace ardenlume
