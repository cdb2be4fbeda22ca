/*
 * Compresses an image to JPEG with TurboJPEG, directly from its rows, and can return the result as
 * base64 text.
 */
#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

#include "ardenlume/platform/image.hpp"
#include "platform/image_counters.hpp"

namespace ardenlume::platform {

std::optional<std::vector<std::uint8_t>> Image::jpegData(double quality) const {
  if (empty()) return std::nullopt;
  tjhandle handle = tjInitCompress();
  if (handle == nullptr) return std::nullopt;
  imageCounters().countEncode();
  const int pixelFormat = channels_ == 1 ? TJPF_GRAY : channels_ == 3 ? TJPF_BGR : TJPF_BGRA;
  const int subsampling = channels_ == 1 ? TJSAMP_GRAY : TJSAMP_420;
  // Quality runs from 0 to 1 and is limited to TurboJPEG's 1 to 100: 0.85 gives 85, 0 gives 1 and
  // 1.5 gives 100.
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100.0)), 1, 100);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The encoder reads rows `stride` apart, so a view is encoded in place.
  const int rc = tjCompress2(handle, data(), width_, static_cast<int>(stride_), height_, pixelFormat, &out, &size,
                             subsampling, q, TJFLAG_ACCURATEDCT);
  std::optional<std::vector<std::uint8_t>> result;
  // TurboJPEG allocated this buffer, so the bytes are copied out before tjFree releases it.
  if (rc == 0 && out != nullptr) result.emplace(out, out + size);
  tjFree(out);
  tjDestroy(handle);
  return result;
}

std::optional<std::string> jpegBase64(const ImagePtr& image) {
  if (!image) return std::nullopt;
  auto jpeg = image->jpegData(1.0);
  // A null image gives nothing, while one that cannot be encoded gives an empty string.
  if (!jpeg) return std::string();
  return base64Encode(*jpeg);
}

}  // namespace ardenlume::platform
