#include "platform/haar_face_detector.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/cascade_cache.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

constexpr const char* kCascadeName = "haarcascade_frontalface_default.xml";
// Longest side searched; a document photo's face stays well above the
// cascade's 24-pixel window at this size.
constexpr double kWorkingSize = 400.0;

}  // namespace

HaarFaceDetector::HaarFaceDetector(std::filesystem::path cascadeFile) : cascadeFile_(std::move(cascadeFile)) {}

std::filesystem::path HaarFaceDetector::findCascade(const std::filesystem::path& resourceDirectory) {
  return findCascadeFile(resourceDirectory, "haarcascades", kCascadeName);
}

std::vector<Rect> HaarFaceDetector::detectFaces(const Image& image) {
  if (image.empty() || cascadeFile_.empty()) return {};
  cv::CascadeClassifier* classifier = threadCascade(cascadeFile_);
  if (classifier == nullptr) return {};
  try {
    cv::Mat grey = greyMat(matView(image));
    const double factor = std::min(1.0, kWorkingSize / std::max(grey.cols, grey.rows));
    if (factor < 1.0) cv::resize(grey, grey, cv::Size(), factor, factor, cv::INTER_AREA);
    // Into a new matrix: `grey` may still be a view of the shared image.
    cv::Mat equalized;
    cv::equalizeHist(grey, equalized);
    grey = equalized;
    std::vector<cv::Rect> found;
    // A holder photo fills a fair part of the picture: faces smaller than a
    // tenth of its shorter side are not searched for.
    const int smallest = std::max(24, std::min(grey.cols, grey.rows) / 10);
    classifier->detectMultiScale(grey, found, 1.15, 5, 0, cv::Size(smallest, smallest));
    std::stable_sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    std::vector<Rect> faces;
    for (const cv::Rect& r : found) faces.push_back({r.x / factor, r.y / factor, r.width / factor, r.height / factor});
    return faces;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace ardenlume::platform
