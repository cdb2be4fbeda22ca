// The holder-photo check on MRZ-camera cut-outs of several sizes: the photo's
// face is found where it is printed, a page without a photo has none, and a
// face away from where a holder photo usually sits is still found.

#include "platform/lbp_face_detector.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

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

// The screen only asks whether there is a face; a crop wants the most
// prominent one. Both answers, for the photo where a passport prints it and
// for one away from there.
TEST_P(LbpFaceDetectorTest, FindsTheHolderPhotoFaceWhereverThePhotoIs) {
  for (const Photo photo : {Photo::printed, Photo::mirrored}) {
    SCOPED_TRACE(photo == Photo::printed ? "printed" : "mirrored");
    const CutOut page = cutOut(GetParam(), photo);
    LbpFaceDetector detector(cascade_);
    EXPECT_TRUE(detector.containsFace(*page.image));
    const auto faces = detector.detectFaces(*page.image);
    ASSERT_FALSE(faces.empty());
    EXPECT_TRUE(inside(faces.front(), page.photo));
  }
}

TEST_P(LbpFaceDetectorTest, FindsNoFaceOnAPageWithoutAPhoto) {
  const CutOut page = cutOut(GetParam(), Photo::blanked);
  LbpFaceDetector detector(cascade_);
  EXPECT_FALSE(detector.containsFace(*page.image));
  EXPECT_TRUE(detector.detectFaces(*page.image).empty());
}

// Looking where a holder photo sits first is only for the yes-or-no check: a
// larger face elsewhere still comes first in the list a crop is taken from.
TEST_P(LbpFaceDetectorTest, TheLargestFaceComesFirstWhereverItIs) {
  const CutOut page = cutOut(GetParam(), Photo::printed);
  cv::Mat picture = matView(*page.image).clone();
  const cv::Mat portrait = cv::imread(devkit::facePhotoPath().string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(portrait.empty());
  const cv::Rect larger(picture.cols * 11 / 20, picture.rows / 10, picture.cols * 2 / 5, picture.rows * 4 / 5);
  cv::resize(portrait, picture(larger), larger.size(), 0, 0, cv::INTER_AREA);
  const auto faces = LbpFaceDetector(cascade_).detectFaces(*imageFromMat(picture));
  ASSERT_GE(faces.size(), 2U);
  EXPECT_TRUE(inside(faces.front(), larger));
}

// The check looks first for the sizes holder photos usually have where they
// sit; a larger face there is still a face.
TEST_P(LbpFaceDetectorTest, FindsALargerFaceThanAHolderPhotoHasWhereThePhotoSits) {
  const cv::Mat portrait = cv::imread(devkit::facePhotoPath().string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(portrait.empty());
  for (const double share : {0.6, 0.8}) {
    SCOPED_TRACE(share);
    cv::Mat picture = matView(*cutOut(GetParam(), Photo::blanked).image).clone();
    const int height = static_cast<int>(share * picture.rows);
    const cv::Rect photo(picture.cols / 20, picture.rows / 20, height * portrait.cols / portrait.rows, height);
    cv::resize(portrait, picture(photo), photo.size(), 0, 0, cv::INTER_AREA);
    LbpFaceDetector detector(cascade_);
    const auto image = imageFromMat(picture);
    EXPECT_TRUE(detector.containsFace(*image));
    const auto faces = detector.detectFaces(*image);
    ASSERT_FALSE(faces.empty());
    EXPECT_TRUE(inside(faces.front(), photo));
  }
}

INSTANTIATE_TEST_SUITE_P(CutOutWidths, LbpFaceDetectorTest, ::testing::Values(240, 480, 800, 1200, 1920));

}  // namespace
}  // namespace ardenlume::platform
