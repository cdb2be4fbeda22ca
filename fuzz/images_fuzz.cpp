// Image decoding (JPEG, JPEG 2000, PNG by signature) and the kit's scaling of
// what was decoded.

#include "ardenlume/platform/image.hpp"
#include "extensions/image_helpers.hpp"
#include "fuzz_input.hpp"

using namespace ardenlume;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);
  auto decoded = platform::Image::decode(bytes);
  if (!decoded) return 0;
  if (decoded->empty()) __builtin_trap();
  const auto image = std::make_shared<const platform::Image>(std::move(*decoded));
  (void)scaled(image, true, 0.37);
  if (static_cast<long>(image->width()) * image->height() <= 1'000'000) (void)scaled(image, true, 1.6);
  return 0;
}
