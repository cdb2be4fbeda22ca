#pragma once
// Stateless image operations shared by the capture screens, the flows and the
// service client.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/recognition.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

// Shrinks an image so its best-quality JPEG fits in `megabytes` decimal
// megabytes: one scaling pass by limit/size (the result may still be larger);
// the image itself when it already fits, cannot be encoded or scaled, or the
// limit is 0 or less.
[[nodiscard]] platform::ImagePtr compressedToMegabytes(const platform::ImagePtr& image, int megabytes);
// The best-quality JPEG of compressedToMegabytes(image, megabytes), encoding
// each image once: the measuring encode is the result when the image already
// fits, so an upload that needs no shrinking is encoded exactly once. Nothing
// without an image or when the encoder yields nothing.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> jpegForUpload(const platform::ImagePtr& image, int megabytes);
// The scaling step of compressedToMegabytes for an image whose JPEG takes
// `encodedBytes`: scaled by limit/size when larger than `limitBytes`, else the
// image itself.
[[nodiscard]] platform::ImagePtr shrunkToLimit(const platform::ImagePtr& image, double limitBytes, double encodedBytes);

// The image redrawn at `factor` times its size in both directions (each side
// at least one pixel); `opaque` drops transparency. Nothing for a factor that
// is not positive and finite or would make a side longer than 32768, and
// when the drawing fails.
[[nodiscard]] platform::ImagePtr scaled(const platform::ImagePtr& image, bool opaque, double factor);

// The image-property (EXIF) orientation number of an orientation.
[[nodiscard]] int exifOrientation(platform::ImageOrientation orientation);

// The image through one of the kit's filters, "CINoiseReduction" or
// "CIPhotoEffectMono" (which gives a one-channel grey image); nothing for an
// unknown filter or an empty image.
[[nodiscard]] platform::ImagePtr applyingFilter(const platform::ImagePtr& image, const std::string& filterName);

// A generous box around the first face the detector finds (30 px wider on each
// side, 135 px above and 35 px below the face), clipped to the image; nothing
// without a face.
[[nodiscard]] platform::ImagePtr cropFace(const platform::ImagePtr& image, platform::FaceDetector& detector);

// The document inside `quad` (pixels of the upright image, origin top left; the
// corner names need not be right) straightened into a rectangle. The image
// itself without a quad, and when the outline is degenerate.
[[nodiscard]] platform::ImagePtr perspectiveCorrected(const platform::ImagePtr& image,
                                                      const std::optional<Quadrilateral>& quad);

}  // namespace ardenlume
