/*
 * Reads the key exchange reply and turns it into the signing key or a `message` error.
 */
#include "network/get_key_response.hpp"

#include "network/reply_values.hpp"

namespace ardenlume {

GetKeyResponse GetKeyResponse::decode(const ReplyReader& reply) {
  return {reply.text("Status"), reply.text("Message"), reply.text("Key")};
}

ArdenlumeNetworkResult<std::string> GetKeyResponse::keyResult() const {
  if (isTrueIgnoringCase(status) && hmacKey) {
    return ArdenlumeNetworkResult<std::string>::success(*hmacKey);
  }
  // Also reached when the status is true but no key came.
  return ArdenlumeNetworkResult<std::string>::failure(ArdenlumeError::message(message));
}

}  // namespace ardenlume
