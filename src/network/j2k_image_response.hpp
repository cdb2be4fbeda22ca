#pragma once
// The reply of "/DecodeImage": a chip image the device could not decode,
// returned as base64 image data.

#include <optional>
#include <string>

#include "network/reply_reader.hpp"

namespace ardenlume {

struct J2KimageResponse {
  std::optional<std::string> status;   // not read
  std::optional<std::string> message;  // not read
  std::optional<std::string> image;

  [[nodiscard]] static J2KimageResponse decode(const ReplyReader& reply) {
    return {reply.text("Status"), reply.text("Message"), reply.text("Image")};
  }
};

}  // namespace ardenlume
