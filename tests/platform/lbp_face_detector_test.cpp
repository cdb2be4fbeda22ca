// The holder-photo check on MRZ-camera cut-outs of several sizes: the photo's
// face is found where it is printed, a page without a photo has none, and a
// face away from where a holder photo usually sits is still found.

#include "platform/lbp_face_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>

#include "devkit/synthetic_document.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

enum class Photo { printed, blanked, mirrored };

struct CutOut {
  ImagePtr image;
  cv::Rect photo;  // where the holder photo is (or was) printed
};

// A passport data page filling most of a cut-out `width` pixels wide, as the
// MRZ camera crops it from a frame.
CutOut cutOut(int width, Photo photo) {
  const double ppm = 0.9 * width / 125.0;
  cv::Mat page = matView(*devkit::renderPassportPage({}, ppm)).clone();
  const cv::Rect printed(static_cast<int>(5 * ppm), static_cast<int>(17 * ppm), static_cast<int>(32 * ppm),
                         static_cast<int>(40 * ppm));
  if (photo == Photo::blanked) page(printed).setTo(cv::Scalar(226, 236, 228));
  cv::Mat picture(static_cast<int>(std::lround(width * 0.704)), width, CV_8UC3, cv::Scalar(70, 80, 90));
  const cv::Point at((picture.cols - page.cols) / 2, (picture.rows - page.rows) / 2);
  page.copyTo(picture(cv::Rect(at, page.size())));
  cv::Rect where = printed + at;
  if (photo == Photo::mirrored) {
    cv::flip(picture, picture, 1);
    where.x = picture.cols - where.x - where.width;
  }
  return {imageFromMat(picture), where};
}

class LbpFaceDetectorTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    if (cascade_.empty() || devkit::facePhotoPath().empty()) GTEST_SKIP() << "opencv-data or the portrait is missing";
  }
  std::filesystem::path cascade_ = LbpFaceDetector::findCascade({});
};

bool inside(const Rect& face, const cv::Rect& photo) {
  return photo.contains(cv::Point(static_cast<int>(face.midX()), static_cast<int>(face.midY())));
}

TEST_P(LbpFaceDetectorTest, FindsTheHolderPhotoFace) {
  const CutOut page = cutOut(GetParam(), Photo::printed);
  const auto faces = LbpFaceDetector(cascade_).detectFaces(*page.image);
  ASSERT_FALSE(faces.empty());
  EXPECT_TRUE(inside(faces.front(), page.photo));
}

TEST_P(LbpFaceDetectorTest, FindsAFaceAwayFromTheUsualPhotoPlace) {
  const CutOut page = cutOut(GetParam(), Photo::mirrored);
  const auto faces = LbpFaceDetector(cascade_).detectFaces(*page.image);
  ASSERT_FALSE(faces.empty());
  EXPECT_TRUE(inside(faces.front(), page.photo));
}

// The boxes of faces found in the expected area are moved back to the
// picture's own pixels.
TEST_P(LbpFaceDetectorTest, BoxesFromAnExpectedAreaAreInThePicturesPixels) {
  const CutOut page = cutOut(GetParam(), Photo::mirrored);
  CascadeSearch rightHalf{CascadeSearch::Side::width, 272.0, 1.1, 3, 0.1, 0.5, {0.5, 0.1, 0.5, 0.7}};
  const auto faces = CascadeFaceDetector(cascade_, rightHalf).detectFaces(*page.image);
  ASSERT_FALSE(faces.empty());
  EXPECT_TRUE(inside(faces.front(), page.photo));
}

TEST_P(LbpFaceDetectorTest, FindsNoFaceOnAPageWithoutAPhoto) {
  EXPECT_TRUE(LbpFaceDetector(cascade_).detectFaces(*cutOut(GetParam(), Photo::blanked).image).empty());
}

INSTANTIATE_TEST_SUITE_P(CutOutWidths, LbpFaceDetectorTest, ::testing::Values(240, 480, 800, 1200, 1920));

}  // namespace
}  // namespace ardenlume::platform
