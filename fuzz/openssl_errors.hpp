#pragma once
// Errors OpenSSL leaves queued would be freed only by the next input, which
// makes every input look like a leak to the fuzzer and slows it to a crawl:
// targets that reach OpenSSL hold one of these for the whole input.

#include <openssl/err.h>

namespace ardenlume::fuzz {

struct OpenSslErrorsClearedOnExit {
  OpenSslErrorsClearedOnExit() = default;
  OpenSslErrorsClearedOnExit(const OpenSslErrorsClearedOnExit&) = delete;
  OpenSslErrorsClearedOnExit& operator=(const OpenSslErrorsClearedOnExit&) = delete;
  ~OpenSslErrorsClearedOnExit() { ERR_clear_error(); }
};

}  // namespace ardenlume::fuzz
