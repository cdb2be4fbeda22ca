// The animated hints as the kit reads them from its bundle: GIF bytes decoded
// frame by frame into BGRA pictures of one size, each with its display time.

#include "ardenlume/platform/animated_image.hpp"
#include "fuzz_input.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const auto animation = platform::AnimatedImage::fromGif(bytes);
  if (!animation) return 0;
  if (animation->frames.empty() || animation->frames.size() != animation->frameDurations.size()) __builtin_trap();
  for (const auto& frame : animation->frames) {
    if (!frame || frame->empty() || frame->channels() != 4) __builtin_trap();
  }
  if (!(animation->duration() > 0)) __builtin_trap();
  return 0;
}
