#include "platform/cascade_face_detector.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "platform/cascade_cache.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

struct FaceSizes {
  cv::Size smallest, largest;  // largest empty: no upper bound
};

// `grey` averaged down to `factor` of its size. Whole-pixel blocks first, which
// OpenCV averages several times faster than a fractional reduction; the rest of
// the way on the smaller copy.
cv::Mat areaReduced(const cv::Mat& grey, double factor) {
  if (factor >= 1.0) return grey;
  const cv::Size target(std::max(1, static_cast<int>(std::lround(grey.cols * factor))),
                        std::max(1, static_cast<int>(std::lround(grey.rows * factor))));
  const int block = static_cast<int>(1.0 / factor);
  cv::Mat blocks = grey;
  if (block >= 2 && grey.cols >= block && grey.rows >= block) {
    cv::resize(grey, blocks, cv::Size(), 1.0 / block, 1.0 / block, cv::INTER_AREA);
  }
  if (blocks.size() == target) return blocks;
  cv::Mat small;
  cv::resize(blocks, small, target, 0, 0, cv::INTER_AREA);
  return small;
}

// `view` grey, reduced by `factor` and equalized for the cascade. Every step
// writes a new matrix, so the view of the shared image is never written.
cv::Mat prepared(const cv::Mat& view, double factor) {
  // Grey before reducing: a third of the averaging.
  const cv::Mat small = areaReduced(greyMat(view), factor);
  cv::Mat equalized;
  cv::equalizeHist(small, equalized);
  return equalized;
}

// Faces of every size within `sizes` in `picture`, in its pixels; none when
// the picture is smaller than the smallest face.
std::vector<cv::Rect> facesIn(cv::CascadeClassifier& classifier, const cv::Mat& picture, const CascadeSearch& search,
                              const FaceSizes& sizes) {
  std::vector<cv::Rect> found;
  if (picture.cols < sizes.smallest.width || picture.rows < sizes.smallest.height) return found;
  classifier.detectMultiScale(picture, found, search.scaleFactor, search.minNeighbours, 0, sizes.smallest,
                              sizes.largest);
  return found;
}

}  // namespace

CascadeFaceDetector::CascadeFaceDetector(std::filesystem::path cascadeFile, CascadeSearch search)
    : cascadeFile_(std::move(cascadeFile)), search_(search) {}

std::vector<Rect> CascadeFaceDetector::detectFaces(const Image& image) { return search(image, false); }

bool CascadeFaceDetector::containsFace(const Image& image) { return !search(image, true).empty(); }

std::vector<Rect> CascadeFaceDetector::search(const Image& image, bool expectedAreaFirst) {
  if (image.empty() || cascadeFile_.empty()) return {};
  cv::CascadeClassifier* classifier = threadCascade(cascadeFile_);
  if (classifier == nullptr) return {};
  try {
    const cv::Mat view = matView(image);
    const int side = search_.reducedSide == CascadeSearch::Side::width ? view.cols : std::max(view.cols, view.rows);
    const double factor = std::min(1.0, search_.workingSize / side);
    // Sizes are shares of the whole reduced picture, whichever part is searched.
    const double shorter = std::round(std::min(view.cols, view.rows) * factor);
    const auto sizesOf = [shorter](double smallestShare, double largestShare) {
      const int smallest = std::max(24, static_cast<int>(smallestShare * shorter));
      const int largest = std::max(smallest + 1, static_cast<int>(largestShare * shorter));
      return FaceSizes{{smallest, smallest}, largestShare > 0 ? cv::Size(largest, largest) : cv::Size()};
    };
    const FaceSizes sizes = sizesOf(search_.smallestFace, search_.largestFace);

    const cv::Rect expected = pixelsOfShare(search_.expectedArea, view.size());
    cv::Point origin(0, 0);
    std::vector<cv::Rect> found;
    cv::Mat whole;
    if (expectedAreaFirst && expected.size() != view.size()) {
      const bool likelyOnly = search_.likelyLargest > 0;
      const FaceSizes likely = likelyOnly ? sizesOf(search_.likelySmallest, search_.likelyLargest) : sizes;
      found = facesIn(*classifier, prepared(view(expected), factor), search_, likely);
      origin = expected.tl();
      if (found.empty() && likelyOnly) {
        whole = prepared(view, factor);
        found = facesIn(*classifier, whole, search_, likely);
        origin = cv::Point(0, 0);
      }
    }
    if (found.empty()) {
      if (whole.empty()) whole = prepared(view, factor);
      found = facesIn(*classifier, whole, search_, sizes);
      origin = cv::Point(0, 0);
    }
    std::stable_sort(found.begin(), found.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.area() > b.area(); });
    std::vector<Rect> faces;
    for (const cv::Rect& r : found) {
      faces.push_back({origin.x + r.x / factor, origin.y + r.y / factor, r.width / factor, r.height / factor});
    }
    return faces;
  } catch (const cv::Exception&) {
    return {};
  }
}

}  // namespace ardenlume::platform
