/*
 * Decides whether an HTTP outcome may go on to decoding. The checks run in a fixed order:
 * transport failure, empty body, missing content type, wrong content type. The first that applies
 * settles the answer.
 */
#include "network/reply_validation.hpp"

#include "public/text_case.hpp"

namespace ardenlume {
namespace {

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  // Text made only of blanks has no first character to keep and gives an empty string.
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::string mediaType(const std::string& contentType) {
  // Without a semicolon, find gives npos and substr takes the whole text. " Text/HTML ;
  // charset=utf-8" becomes "text/html".
  return text::lower(trimmed(contentType.substr(0, contentType.find(';'))));
}

std::string transportFailureText(const std::string& transportError) {
  return "URLSessionTask failed with error: " + transportError;
}

ValidatedReply validateReply(const platform::HttpOutcome& outcome) {
  if (!outcome.response) return {std::nullopt, transportFailureText(outcome.error)};
  const auto& response = *outcome.response;
  // Tested before the content type, so an empty body passes even without that header; decodeReply
  // then fails it with kEmptyReplyText.
  if (response.body.empty()) return {response.body, {}};
  const std::string type = response.contentType ? mediaType(*response.contentType) : std::string();
  // A header holding only blanks or parameters also ends up empty and is reported as missing.
  if (type.empty()) {
    return {std::nullopt, std::string("Response Content-Type was missing and acceptable content types (") +
                              kAcceptableContentType + ") do not match \"*/*\"."};
  }
  if (type != kAcceptableContentType) {
    return {std::nullopt, "Response Content-Type \"" + type + "\" does not match any acceptable types: " +
                              kAcceptableContentType + "."};
  }
  return {response.body, {}};
}

ArdenlumeError networkError(std::string description) {
  return ArdenlumeError::networkFailed(NetworkFailureReason::networkError(TextError::make(std::move(description))));
}

}  // namespace ardenlume
