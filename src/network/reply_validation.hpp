#pragma once
// What every signed request does with the server's answer before decoding it:
// only "text/html" replies are accepted (any status code), and every failure
// becomes a network error with the HTTP layer's description.

#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/platform/http.hpp"

namespace ardenlume {

inline constexpr const char* kAcceptableContentType = "text/html";
inline constexpr const char* kEmptyReplyText = "Response could not be serialized, input data was nil or zero length.";

// The reply body when the outcome passes; otherwise the failure's description.
struct ValidatedReply {
  std::optional<std::string> body;
  std::string failure;
};

// A transport failure, or a non-empty reply whose content type is not
// "text/html" (type and subtype, parameters ignored), fails; an empty body passes.
[[nodiscard]] ValidatedReply validateReply(const platform::HttpOutcome& outcome);

// "URLSessionTask failed with error: " + the transport's text.
[[nodiscard]] std::string transportFailureText(const std::string& transportError);

// "type/subtype" of a Content-Type value, lower case, without parameters.
[[nodiscard]] std::string mediaType(const std::string& contentType);

// networkFailed(networkError(e)) where e describes itself with `description`.
[[nodiscard]] ArdenlumeError networkError(std::string description);

}  // namespace ardenlume
