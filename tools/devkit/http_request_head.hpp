#pragma once
// The head of an HTTP/1.1 request as the local servers read it: the request
// line, the header fields, and what they say about the body and the
// connection. Any local process may send one, so nothing in it is trusted.

#include <cstddef>
#include <optional>
#include <string_view>

#include "devkit/local_http_server.hpp"

namespace ardenlume::devkit {

struct RequestHead {
  RecordedRequest request;  // without its body
  std::size_t contentLength = 0;
  bool keepAlive = true;
  bool expectsContinue = false;
};

// The head before the blank line that ends it (that line not included);
// nothing when the request line is not "METHOD TARGET VERSION" or the
// Content-Length is not a decimal number: such a request is dropped.
[[nodiscard]] std::optional<RequestHead> parseRequestHead(std::string_view head);

}  // namespace ardenlume::devkit
