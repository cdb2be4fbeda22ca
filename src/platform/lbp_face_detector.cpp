#include "platform/lbp_face_detector.hpp"

#include "platform/cascade_cache.hpp"

namespace ardenlume::platform {
namespace {

// Width searched: the holder photo's face stays above the cascade's 24-pixel
// window even when the page fills only part of the picture. A holder photo's
// face is between about a tenth and half of the picture's shorter side, on
// the left of the page, below its header and above its machine-readable zone:
// asked only whether there is a face, that quarter of the picture is searched
// first, and most frames with a document need no more. There, only the sizes of the
// photos seen on such cut-outs (about a seventh to a fifth of the shorter side)
// are searched first.
constexpr CascadeSearch kSearch{CascadeSearch::Side::width, 272.0, 1.1, 3, 0.1, 0.5, {0, 0.15, 0.45, 0.6}, 0.15, 0.21};

}  // namespace

LbpFaceDetector::LbpFaceDetector(std::filesystem::path cascadeFile)
    : CascadeFaceDetector(std::move(cascadeFile), kSearch) {}

std::filesystem::path LbpFaceDetector::findCascade(const std::filesystem::path& resourceDirectory) {
  return findCascadeFile(resourceDirectory, "lbpcascades", "lbpcascade_frontalface.xml");
}

}  // namespace ardenlume::platform
