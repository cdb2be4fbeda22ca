#include "platform/haar_face_detector.hpp"

#include "platform/cascade_cache.hpp"

namespace ardenlume::platform {
namespace {

// Longest side searched; a document photo's face stays well above the
// cascade's 24-pixel window at this size. A holder photo fills a fair part of
// the picture: faces smaller than a tenth of its shorter side are not searched.
constexpr CascadeSearch kSearch{CascadeSearch::Side::longest, 400.0, 1.15, 5, 0.1, 0.0};

}  // namespace

HaarFaceDetector::HaarFaceDetector(std::filesystem::path cascadeFile)
    : CascadeFaceDetector(std::move(cascadeFile), kSearch) {}

std::filesystem::path HaarFaceDetector::findCascade(const std::filesystem::path& resourceDirectory) {
  return findCascadeFile(resourceDirectory, "haarcascades", "haarcascade_frontalface_default.xml");
}

}  // namespace ardenlume::platform
