// Base64 both ways: any text through the strict decoder, and any bytes
// through the encoder and back unchanged.

#include "ardenlume/platform/image.hpp"
#include "fuzz_input.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  const std::string text(bytes.begin(), bytes.end());
  if (auto decoded = platform::base64Decode(text)) {
    // What the strict decoder accepts is canonical apart from padding bits,
    // so it encodes back to text of the same length.
    if (platform::base64Encode(*decoded).size() != text.size()) __builtin_trap();
  }
  const auto encoded = platform::base64Encode(bytes);
  const auto back = platform::base64Decode(encoded);
  if (!back || *back != bytes) __builtin_trap();
  return 0;
}
