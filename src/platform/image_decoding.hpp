#pragma once
// The image formats the kit decodes, told apart by their signatures, and the
// size limit every decoder checks against the declared size first.

#include <cstdint>
#include <optional>
#include <vector>

#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

// 40 megapixels (120 MB of BGR) and 32768 pixels a side: more than any camera
// or chip image the kit handles, little enough that no header can make a
// decoder ask for gigabytes.
inline constexpr std::uint64_t kMaxDecodedPixels = 40'000'000;
inline constexpr std::uint64_t kMaxDecodedSide = 32'768;

enum class ImageFormat { unknown, jpeg, jpeg2000File, jpeg2000Codestream, png };

[[nodiscard]] ImageFormat imageFormat(const std::vector<std::uint8_t>& bytes);

// BGR pixels of a JPEG, JPEG 2000 or PNG image; nothing for any other bytes,
// for a damaged image and for one declaring more than the limit.
[[nodiscard]] std::optional<Image> decodeImage(const std::vector<std::uint8_t>& bytes);

}  // namespace ardenlume::platform
