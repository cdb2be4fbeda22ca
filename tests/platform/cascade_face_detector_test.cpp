// Face sizes outside the searched range are not reported; asked only whether
// there is a face, the detector finds one away from where faces are expected,
// whether or not it is of a likely size.

#include "platform/cascade_face_detector.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "devkit/synthetic_document.hpp"
#include "platform/haar_face_detector.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

TEST(CascadeFaceDetector, OnlyFacesWithinTheSizeRangeAreFound) {
  const auto cascade = HaarFaceDetector::findCascade({});
  const auto photo = devkit::facePhotoPath();
  if (cascade.empty() || photo.empty()) GTEST_SKIP() << "opencv-data or the portrait is not installed";
  const auto image = imageFromMat(cv::imread(photo.string(), cv::IMREAD_COLOR));
  ASSERT_FALSE(HaarFaceDetector(cascade).detectFaces(*image).empty());
  CascadeSearch tiny{CascadeSearch::Side::longest, 400.0, 1.15, 5, 0.02, 0.08};
  EXPECT_TRUE(CascadeFaceDetector(cascade, tiny).detectFaces(*image).empty());
}

// The expected area is looked at first, in the likely sizes only; a face
// elsewhere is still found, by the whole picture searched in those sizes and
// then in all of them.
TEST(CascadeFaceDetector, AFaceAwayFromWhereOneIsExpectedIsFoundInAnySize) {
  const auto cascade = HaarFaceDetector::findCascade({});
  const auto photo = devkit::facePhotoPath();
  if (cascade.empty() || photo.empty()) GTEST_SKIP() << "opencv-data or the portrait is not installed";
  const cv::Mat portrait = cv::imread(photo.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(portrait.empty());
  // The portrait at the right of a picture twice as wide; faces are
  // expected in its left half.
  cv::Mat picture(portrait.rows, 2 * portrait.cols, CV_8UC3, cv::Scalar::all(200));
  portrait.copyTo(picture(cv::Rect(portrait.cols, 0, portrait.cols, portrait.rows)));
  const auto image = imageFromMat(picture);
  const auto faces = HaarFaceDetector(cascade).detectFaces(*image);
  ASSERT_FALSE(faces.empty());
  // Sizes are shares of the shorter side, here the height.
  const double share = faces.front().height / picture.rows;
  struct Likely {
    const char* name;
    double smallest, largest;
  };
  for (const Likely& likely : {Likely{"likely size", 0.7 * share, 1.4 * share}, Likely{"unlikely size", 0.05, 0.5 * share}}) {
    SCOPED_TRACE(likely.name);
    const CascadeSearch search{CascadeSearch::Side::longest, 400.0, 1.1, 3, 0.05, 0.0, Rect{0, 0, 0.5, 1},
                               likely.smallest, likely.largest};
    CascadeFaceDetector detector(cascade, search);
    EXPECT_TRUE(detector.containsFace(*image));
  }
}

}  // namespace
}  // namespace ardenlume::platform
