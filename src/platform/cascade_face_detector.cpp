#include "platform/cascade_face_detector.hpp"

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/cascade_cache.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {

CascadeFaceDetector::CascadeFaceDetector(std::filesystem::path cascadeFile, CascadeSearch search)
    : cascadeFile_(std::move(cascadeFile)), search_(search) {}

std::vector<Rect> CascadeFaceDetector::detectFaces(const Image& image) {
  if (image.empty() || cascadeFile_.empty()) return {};
  cv::CascadeClassifier* classifier = threadCascade(cascadeFile_);
  if (classifier == nullptr) return {};
  try {
    const cv::Mat view = matView(image);
    const int side = search_.reducedSide == CascadeSearch::Side::width ? view.cols : std::max(view.cols, view.rows);
    const double factor = std::min(1.0, search_.workingSize / side);
    // Grey before reducing: a third of the averaging. Every step writes a new
    // matrix, so the view of the shared image is never written.
    const cv::Mat grey = greyMat(view);
    cv::Mat small = grey;
    if (factor < 1.0) cv::resize(grey, small, cv::Size(), factor, factor, cv::INTER_AREA);
    cv::Mat equalized;
    cv::equalizeHist(small, equalized);
    const int shorter = std::min(equalized.cols, equalized.rows);
    const int smallest = std::max(24, static_cast<int>(search_.smallestFace * shorter));
    const cv::Size largest = search_.largestFace > 0
                                 ? cv::Size(std::max(smallest + 1, static_cast<int>(search_.largestFace * shorter)),
                                            std::max(smallest + 1, static_cast<int>(search_.largestFace * shorter)))
                                 : cv::Size();
    std::vector<cv::Rect> found;
    classifier->detectMultiScale(equalized, found, search_.scaleFactor, search_.minNeighbours, 0,
                                 cv::Size(smallest, smallest), largest);
    std::stable_sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    std::vector<Rect> faces;
    for (const cv::Rect& r : found) faces.push_back({r.x / factor, r.y / factor, r.width / factor, r.height / factor});
    return faces;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace ardenlume::platform
