#pragma once
// The reply of "/DSChecker": the server's verdict on a document signing certificate.

#include <optional>
#include <string>

#include "network/reply_reader.hpp"

namespace ardenlume {

struct CertificateCheckResponse {
  std::optional<std::string> status;
  std::optional<std::string> message;

  [[nodiscard]] static CertificateCheckResponse decode(const ReplyReader& reply) {
    return {reply.text("Status"), reply.text("Message")};
  }
};

}  // namespace ardenlume
