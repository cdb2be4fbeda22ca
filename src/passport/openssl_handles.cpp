/*
 * Pops the oldest queued code, drops the rest and formats the popped one into a fixed buffer.
 */
#include "passport/openssl_handles.hpp"

#include <openssl/err.h>

namespace ardenlume {

std::string takeOpenSslError() {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

}  // namespace ardenlume
