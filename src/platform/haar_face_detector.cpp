#include "platform/haar_face_detector.hpp"

#include <algorithm>
#include <map>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

constexpr const char* kCascadeName = "haarcascade_frontalface_default.xml";
// Longest side searched; a document photo's face stays well above the
// cascade's 24-pixel window at this size.
constexpr double kWorkingSize = 400.0;

// Cascades keep per-call scratch state, so each thread loads its own.
cv::CascadeClassifier* cascade(const std::filesystem::path& file) {
  thread_local std::map<std::string, std::unique_ptr<cv::CascadeClassifier>> loaded;
  auto it = loaded.find(file.string());
  if (it != loaded.end()) return it->second.get();
  auto classifier = std::make_unique<cv::CascadeClassifier>();
  try {
    if (!classifier->load(file.string())) classifier.reset();
  } catch (const cv::Exception&) {
    classifier.reset();
  }
  auto* raw = classifier.get();
  loaded.emplace(file.string(), std::move(classifier));
  return raw;
}

}  // namespace

HaarFaceDetector::HaarFaceDetector(std::filesystem::path cascadeFile) : cascadeFile_(std::move(cascadeFile)) {}

std::filesystem::path HaarFaceDetector::findCascade(const std::filesystem::path& resourceDirectory) {
  std::error_code ec;
  for (const std::filesystem::path& candidate :
       {resourceDirectory / "haarcascades" / kCascadeName, std::filesystem::path("/usr/share/opencv4/haarcascades") / kCascadeName}) {
    if (!candidate.empty() && std::filesystem::exists(candidate, ec)) return candidate;
  }
  return {};
}

std::vector<Rect> HaarFaceDetector::detectFaces(const Image& image) {
  if (image.empty() || cascadeFile_.empty()) return {};
  cv::CascadeClassifier* classifier = cascade(cascadeFile_);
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
