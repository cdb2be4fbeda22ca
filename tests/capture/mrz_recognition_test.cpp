// The machine-readable-zone path on the real backends (OpenCV face cascade
// and the kit's zone reader; Tesseract where it is still asked for) with
// synthetic passport pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <opencv2/imgproc.hpp>

#include "capture/mrz_lines.hpp"
#include "capture/ocr_helper.hpp"
#include "capture/text_region.hpp"
#include "devkit/synthetic_document.hpp"
#include "extensions/image_helpers.hpp"
#include "platform/haar_face_detector.hpp"
#include "platform/mrz_line_reader.hpp"
#include "platform/opencv_image.hpp"
#include "platform/tesseract_text_recognizer.hpp"
#include "public/text_case.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

// Turn and tilt of the page in the frame, both in degrees.
struct Pose {
  double rotation;
  double tilt;
};

// The frame cropped to the page with a margin, as the camera's cut-out would.
platform::ImagePtr cutOut(const devkit::SyntheticFrame& frame) {
  const auto& q = frame.outline;
  // Each side is taken over two corners, because a turned page has slanted edges; 25 pixels are
  // added as margin.
  const double left = std::min(q.topLeft.x, q.bottomLeft.x) - 25, right = std::max(q.topRight.x, q.bottomRight.x) + 25;
  const double top = std::min(q.topLeft.y, q.topRight.y) - 25, bottom = std::max(q.bottomLeft.y, q.bottomRight.y) + 25;
  // The margin may reach past the frame, and OpenCV throws on a region outside the matrix, so the
  // box is clipped first.
  const Rect box = intersection({left, top, right - left, bottom - top},
                                {0, 0, static_cast<double>(frame.image->width()), static_cast<double>(frame.image->height())});
  const cv::Rect pixels(static_cast<int>(box.x), static_cast<int>(box.y), static_cast<int>(box.width),
                        static_cast<int>(box.height));
  return platform::imageFromMat(platform::matView(*frame.image)(pixels));
}

platform::ImagePtr passportCutOut(const Pose& pose) {
  devkit::FramePlacement placement;
  placement.documentWidth = 1300;
  placement.rotationDegrees = pose.rotation;
  placement.tiltDegrees = pose.tilt;
  return cutOut(devkit::placeInFrame(devkit::renderPassportPage(devkit::DocumentHolder{}, 10), placement));
}

// Share of the true characters read at the right position. Lines or characters missing from the
// reading count as wrong, because the total comes from the truth alone: one perfect line of two
// gives 44 / 88 = 0.5. Surplus characters cost nothing here, so the caller checks the line length
// itself.
double characterAccuracy(const std::vector<std::string>& read, const std::array<std::string, 2>& truth) {
  std::size_t right = 0, total = 0;
  for (std::size_t i = 0; i < truth.size(); ++i) {
    total += truth[i].size();
    if (i >= read.size()) continue;
    for (std::size_t c = 0; c < truth[i].size() && c < read[i].size(); ++c) right += read[i][c] == truth[i][c];
  }
  return static_cast<double>(right) / static_cast<double>(total);
}

class MrzRecognition : public ::testing::TestWithParam<Pose> {};

// Follows one page through the whole chain: the face crop, then the band holding the zone, then
// the text of that band. The callbacks have to run before their calls return, since the results
// are checked straight away.
TEST_P(MrzRecognition, FindsTheFaceAndBothZoneLines) {
  const auto image = passportCutOut(GetParam());
  platform::HaarFaceDetector faces(platform::HaarFaceDetector::findCascade(testing::resourceDirectory()));
  if (devkit::facePhotoPath().empty()) GTEST_SKIP() << "no portrait installed (opencv-doc)";
  const auto face = cropFace(image, faces);
  ASSERT_NE(face, nullptr);
  // The holder photo sits in the left third of the page.
  const auto found = faces.detectFaces(*image);
  ASSERT_FALSE(found.empty());
  EXPECT_LT(found.front().midX(), image->width() / 3.0);

  auto recognizer = std::make_shared<platform::MrzLineReader>(platform::MrzGlyphClassifier::findFont());
  // By now the face has been checked, so a missing font skips just the reading half.
  if (!recognizer->ready()) GTEST_SKIP() << "fonts-ocr-b is not installed";
  platform::ImagePtr band;
  detectTextRegion(image, *recognizer, [&](platform::ImagePtr b) { band = std::move(b); });
  ASSERT_NE(band, nullptr);
  EXPECT_GT(band->width(), 0.8 * image->width());

  std::optional<bool> isZone;
  std::vector<std::string> lines;
  auto helper = OcrHelper::make(recognizer, false);
  helper->recognize(band, [&](ArdenlumeNetworkResult<RecognitionCandidates> result) {
    // The lines are kept as well as the verdict, so the accuracy can be measured below.
    if (result.isSuccess()) lines = mrzLines(result.value());
    checkMRZText(result, [&](bool ok) { isZone = ok; });
  });
  ASSERT_EQ(isZone, true);
  // Must stop on any other count, because lines[0] and lines[1] are read below.
  ASSERT_EQ(lines.size(), 2u);
  for (const auto& line : lines) EXPECT_EQ(text::graphemes(line).size(), 44u);
  const double accuracy = characterAccuracy(lines, devkit::td3Lines(devkit::DocumentHolder{}));
  RecordProperty("mrz_character_accuracy", std::to_string(accuracy));
  EXPECT_EQ(accuracy, 1.0);
  std::cout << "MRZ character accuracy " << accuracy << " (rotation " << GetParam().rotation << ", tilt "
            << GetParam().tilt << "): " << lines[0] << " / " << lines[1] << "\n";
}

// Turns and tilts come in both directions, besides the straight page.
INSTANTIATE_TEST_SUITE_P(Poses, MrzRecognition,
                         ::testing::Values(Pose{0, 0}, Pose{3, 0}, Pose{-4, 10}, Pose{2, -8}));

TEST(MrzRecognition, ACardBackHasNoFace) {
  platform::HaarFaceDetector faces(platform::HaarFaceDetector::findCascade(testing::resourceDirectory()));
  devkit::DocumentHolder holder;
  holder.documentCode = "ID";
  const auto back = devkit::renderIdCardBack(holder, 10);
  cv::Mat bgr;
  // The rendered card has an alpha channel, which is dropped to hand cropFace() a three-channel
  // picture.
  cv::cvtColor(platform::matView(*back), bgr, cv::COLOR_BGRA2BGR);
  EXPECT_EQ(cropFace(platform::imageFromMat(bgr), faces), nullptr);
}

TEST(MrzRecognition, ABlankImageReadsNoLines) {
  platform::TesseractTextRecognizer recognizer;
  cv::Mat blank(120, 600, CV_8UC3, cv::Scalar(235, 235, 235));
  std::optional<platform::TextRecognitionOutcome> outcome;
  auto handle = recognizer.recognizeText(platform::imageFromMat(blank), {}, [&](platform::TextRecognitionOutcome o) { outcome = o; });
  ASSERT_TRUE(outcome);
  // Finding no text counts as success: no error, and a list that is present but empty.
  EXPECT_FALSE(outcome->error);
  ASSERT_TRUE(outcome->observations);
  EXPECT_TRUE(outcome->observations->empty());
  EXPECT_EQ(recognizer.detectTextRectangles(*platform::imageFromMat(blank)).value().size(), 0u);
}

TEST(MrzRecognition, MissingCascadeFindsNoFace) {
  platform::HaarFaceDetector faces("/nonexistent/cascade.xml");
  // A cascade that cannot be loaded gives an empty result instead of an exception, even on the
  // straight page used above.
  EXPECT_TRUE(faces.detectFaces(*passportCutOut({0, 0})).empty());
}

}  // namespace
}  // namespace ardenlume
