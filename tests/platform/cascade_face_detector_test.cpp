// Face sizes outside the searched range are not reported.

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

}  // namespace
}  // namespace ardenlume::platform
