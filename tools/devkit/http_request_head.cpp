/*
 * Splits a request head into request line and header fields, then derives the body length and
 * connection flags from the collected fields. The fields must all be gathered before those
 * lookups. A malformed request line or length rejects the whole head, while a header line without
 * a colon is merely skipped.
 */
#include "devkit/http_request_head.hpp"

#include <strings.h>

#include <charconv>
#include <string>

namespace ardenlume::devkit {
namespace {

std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// A Content-Length is decimal digits and nothing else.
std::optional<std::size_t> decimalLength(const std::string& text) {
  std::size_t value = 0;
  // from_chars takes no leading blanks or plus sign and reports overflow; the end check then
  // refuses trailing text such as "12abc".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<RequestHead> parseRequestHead(std::string_view head) {
  RequestHead parsed;
  RecordedRequest& request = parsed.request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string_view requestLine = head.substr(0, lineEnd);
  const auto space1 = requestLine.find(' ');
  // Searching from the right keeps inner spaces in the target. "GET /a HTTP/1.1" has spaces at 3
  // and 6, so the target is the 2 characters from 4; a single space makes both positions equal and
  // is refused.
  const auto space2 = requestLine.rfind(' ');
  if (space1 == std::string_view::npos || space2 == space1) return std::nullopt;
  request.method = std::string(requestLine.substr(0, space1));
  request.target = std::string(requestLine.substr(space1 + 1, space2 - space1 - 1));
  if (requestLine.substr(space2 + 1) == "HTTP/1.0") parsed.keepAlive = false;
  while (lineEnd != std::string_view::npos) {
    const auto start = lineEnd + 2;
    // Moves on before the line is examined, so skipping a line still advances the loop. The last
    // line has no CRLF and runs to the end of the head.
    lineEnd = head.find("\r\n", start);
    const std::string_view line = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    request.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
  }
  if (auto length = request.header("Content-Length")) {
    const auto value = decimalLength(*length);
    if (!value) return std::nullopt;
    parsed.contentLength = *value;
  }
  // Keep-alive starts true and is only ever switched off, here or by HTTP/1.0 above.
  if (auto connection = request.header("Connection"); connection && strcasecmp(connection->c_str(), "close") == 0) {
    parsed.keepAlive = false;
  }
  if (auto expect = request.header("Expect"); expect && strcasecmp(expect->c_str(), "100-continue") == 0) parsed.expectsContinue = true;
  return parsed;
}

}  // namespace ardenlume::devkit
