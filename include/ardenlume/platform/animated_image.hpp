#pragma once
// An animated picture: frames with their display times. Decoded from GIF
// bytes; a host's image view plays it.

#include <cstdint>
#include <optional>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

struct ARDENLUME_EXPORT AnimatedImage {
  std::vector<ImagePtr> frames;      // BGRA, all of one size
  std::vector<double> frameDurations;  // seconds, one per frame

  [[nodiscard]] double duration() const;
  // Decodes every frame of a GIF file; nothing when the bytes are not one, or
  // when its frames would take more than 64 MB decoded.
  [[nodiscard]] static std::optional<AnimatedImage> fromGif(const std::vector<std::uint8_t>& bytes);
};

}  // namespace ardenlume::platform
