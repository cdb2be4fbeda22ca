#pragma once
// The reply of "/GetKey": the flow's signing key, or the server's refusal.

#include <optional>
#include <string>

#include "network/reply_reader.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

struct GetKeyResponse {
  std::optional<std::string> status;   // "Status": "true" in any letter case grants the key
  std::optional<std::string> message;  // "Message": why no key was granted
  std::optional<std::string> hmacKey;  // "Key"

  [[nodiscard]] static GetKeyResponse decode(const ReplyReader& reply);
  // The key when the status is true and a key is present (an empty key
  // included); otherwise the `message` error with the server's message.
  [[nodiscard]] ArdenlumeNetworkResult<std::string> keyResult() const;
};

}  // namespace ardenlume
