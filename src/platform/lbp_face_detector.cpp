#include "platform/lbp_face_detector.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/cascade_cache.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

constexpr const char* kCascadeName = "lbpcascade_frontalface.xml";
// Width searched: the holder photo's face stays above the cascade's 24-pixel
// window even when the page fills only part of the picture.
constexpr double kWorkingWidth = 272.0;

}  // namespace

LbpFaceDetector::LbpFaceDetector(std::filesystem::path cascadeFile) : cascadeFile_(std::move(cascadeFile)) {}

std::filesystem::path LbpFaceDetector::findCascade(const std::filesystem::path& resourceDirectory) {
  return findCascadeFile(resourceDirectory, "lbpcascades", kCascadeName);
}

std::vector<Rect> LbpFaceDetector::detectFaces(const Image& image) {
  if (image.empty() || cascadeFile_.empty()) return {};
  cv::CascadeClassifier* classifier = threadCascade(cascadeFile_);
  if (classifier == nullptr) return {};
  try {
    const cv::Mat view = matView(image);
    const double factor = std::min(1.0, kWorkingWidth / view.cols);
    // Reduced from colour straight into a new matrix: the view must not be written.
    cv::Mat small;
    if (factor < 1.0) cv::resize(view, small, cv::Size(), factor, factor, cv::INTER_AREA);
    else small = view.clone();
    cv::Mat grey = greyMat(small);
    cv::Mat equalized;
    cv::equalizeHist(grey, equalized);
    // A holder photo's face is between about a tenth and half of the
    // picture's shorter side.
    const int side = std::min(equalized.cols, equalized.rows);
    const int smallest = std::max(24, side / 10), largest = std::max(smallest + 1, side / 2);
    std::vector<cv::Rect> found;
    classifier->detectMultiScale(equalized, found, 1.1, 3, 0, cv::Size(smallest, smallest), cv::Size(largest, largest));
    std::stable_sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    std::vector<Rect> faces;
    for (const cv::Rect& r : found) faces.push_back({r.x / factor, r.y / factor, r.width / factor, r.height / factor});
    return faces;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace ardenlume::platform
