/*
 * Exercises the picture operations used around recognition and upload: shrinking to an encoded
 * size, JPEG encoding, filters, face cropping and straightening. Inputs are generated so that the
 * expected result follows from the pixels themselves: coordinates for crops, noise for poor
 * compression, white shapes on black for cuts. Images are shared pointers, so comparing two of
 * them with `EXPECT_EQ` asks whether the very same object came back, while comparing `pixels()`
 * asks about content.
 */
#include "extensions/image_helpers.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>
#include <random>

#include "platform/haar_face_detector.hpp"
#include "platform/image_counters.hpp"
#include "platform/opencv_image.hpp"
#include "support/scripted_recognition.hpp"
#include "support/test_environment.hpp"

namespace ardenlume {
namespace {

using platform::ImagePtr;

// A BGR image whose blue and green channels hold each pixel's column and row
// (modulo 256), so a crop shows where it was taken from.
ImagePtr coordinateImage(int width, int height) {
  // The third channel is a constant. Coordinates wrap to fit a byte, so column 320 is stored as
  // 64.
  cv::Mat mat(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) mat.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y % 256, 128);
  }
  return platform::imageFromMat(mat);
}

// One 32-bit draw supplies the three channels of a pixel. `std::mt19937` yields the same sequence
// for the same seed, so a repeated call gives identical pixels.
ImagePtr noiseImage(int width, int height, unsigned seed) {
  cv::Mat mat(height, width, CV_8UC3);
  std::mt19937 random(seed);
  for (auto it = mat.begin<cv::Vec3b>(); it != mat.end<cv::Vec3b>(); ++it) {
    const auto v = random();
    *it = cv::Vec3b(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
  }
  return platform::imageFromMat(mat);
}

ImagePtr blackWithWhiteRectangle(int width, int height, cv::Rect white) {
  cv::Mat mat(height, width, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::rectangle(mat, white, cv::Scalar(255, 255, 255), cv::FILLED);
  return platform::imageFromMat(mat);
}

// ---- compressedToMegabytes ----

TEST(CompressedToMegabytes, ScalesByLimitOverEncodedSize) {
  // The factor is limit over size, 1,000,000 / 2,500,000 = 0.4, applied to each side: 1000 becomes
  // 400 and 800 becomes 320. The pixel count therefore falls to 0.16 of the original.
  const auto image = coordinateImage(1000, 800);
  const auto result = shrunkToLimit(image, 1'000'000, 2'500'000);
  EXPECT_EQ(result->width(), 400);
  EXPECT_EQ(result->height(), 320);
}

// The limit is inclusive. One byte more gives a new object, even though a factor of 0.999999 still
// rounds to 1000 x 800.
TEST(CompressedToMegabytes, ExactlyAtTheLimitIsTheSameImage) {
  const auto image = coordinateImage(1000, 800);
  EXPECT_EQ(shrunkToLimit(image, 1'000'000, 1'000'000), image);
  EXPECT_NE(shrunkToLimit(image, 1'000'000, 1'000'001), image);
}

TEST(CompressedToMegabytes, OnePassOnARealJpegMayStayAboveTheLimit) {
  // Noise barely compresses, so shrinking by limit/size leaves more than the
  // limit per pixel: the single pass is kept, no loop.
  const auto image = noiseImage(1000, 800, 7);
  // The size is measured at quality 1.0, and the expected factor below is computed from it just as
  // the helper would.
  const auto size = static_cast<double>(image->jpegData(1.0)->size());
  // Without this the image would come back unshrunk and the size checks below would prove nothing.
  ASSERT_GT(size, 1'000'000);
  const auto result = compressedToMegabytes(image, 1);
  const double factor = 1'000'000 / size;
  EXPECT_EQ(result->width(), static_cast<int>(std::lround(1000 * factor)));
  EXPECT_EQ(result->height(), static_cast<int>(std::lround(800 * factor)));
  EXPECT_GT(result->jpegData(1.0)->size(), 0u);
}

// Zero and negative limits mean no limit, and a null image passes through as null.
TEST(CompressedToMegabytes, SmallImagesAndNonPositiveLimitsAreReturnedAsGiven) {
  const auto small = coordinateImage(64, 48);
  EXPECT_EQ(compressedToMegabytes(small, 1), small);
  const auto big = noiseImage(600, 600, 3);
  EXPECT_EQ(compressedToMegabytes(big, 0), big);
  EXPECT_EQ(compressedToMegabytes(big, -2), big);
  EXPECT_EQ(compressedToMegabytes(nullptr, 1), nullptr);
}

// ---- jpegForUpload ----

TEST(JpegForUpload, EncodesAFittingImageOnceAndAShrunkOneOnceMore) {
  // `encodes` is how many JPEG encodings one upload may cost. A fitting image needs one, because
  // the bytes made to measure it are also the bytes sent; a shrunk image needs a second one for
  // its new pixels.
  struct Case {
    const char* name;
    ImagePtr image;
    int megabytes;
    std::uint64_t encodes;
    bool shrunk;
  };
  const std::vector<Case> cases = {
      {"fits", coordinateImage(640, 480), 1, 1, false},
      {"no limit", noiseImage(1000, 800, 7), 0, 1, false},
      {"too large", noiseImage(1000, 800, 7), 1, 2, true},
  };
  // The counter is shared and keeps running, so each case compares against a reading taken just
  // before the call.
  auto& counters = platform::imageCounters();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = counters.jpegEncodes.load();
    const auto jpeg = jpegForUpload(c.image, c.megabytes);
    EXPECT_EQ(counters.jpegEncodes.load() - before, c.encodes);
    ASSERT_TRUE(jpeg);
    const auto decoded = platform::Image::fromJpeg(*jpeg);
    ASSERT_TRUE(decoded);
    if (c.shrunk) {
      // `compressedToMegabytes` is called here, after the count was checked, so that its own
      // encoding does not disturb the result.
      EXPECT_EQ(decoded->width(), compressedToMegabytes(c.image, c.megabytes)->width());
      EXPECT_LT(decoded->width(), c.image->width());
    } else {
      // An image that was not shrunk must be sent at full quality, byte for byte.
      EXPECT_EQ(*jpeg, *c.image->jpegData(1.0));
    }
  }
  EXPECT_FALSE(jpegForUpload(nullptr, 1));
}

// ---- filters ----

TEST(ApplyingFilter, MonoGivesGreyAndNoiseReductionKeepsTheSize) {
  const auto image = noiseImage(120, 80, 1);
  const auto mono = applyingFilter(image, "CIPhotoEffectMono");
  ASSERT_NE(mono, nullptr);
  EXPECT_EQ(mono->channels(), 1);
  EXPECT_EQ(mono->width(), 120);
  const auto smooth = applyingFilter(image, "CINoiseReduction");
  ASSERT_NE(smooth, nullptr);
  EXPECT_EQ(smooth->width(), 120);
  EXPECT_EQ(smooth->height(), 80);
  // Size alone would also pass for a filter that did nothing, so the pixels must differ.
  EXPECT_NE(smooth->pixels(), image->pixels());
}

// Small print seen soft: two strokes a pixel wide, two pixels apart (the
// sides of an H, a U or an N at the size a camera frame shows them). The
// gap between them must come out lighter against them than it went in,
// and the strokes keep their place.
TEST(ApplyingFilter, NoiseReductionOpensTheGapBetweenSoftStrokes) {
  cv::Mat pixels(24, 40, CV_8UC3, cv::Scalar(220, 220, 220));
  // Columns 18 and 21 are the strokes, which leaves 19 and 20 as the gap.
  for (const int x : {18, 21}) pixels.col(x).setTo(cv::Scalar(60, 60, 60));
  // With a zero kernel size OpenCV derives the kernel from the sigma of 1.0. The blur makes the
  // strokes bleed into the gap, which lowers the contrast the filter has to restore.
  cv::GaussianBlur(pixels, pixels, cv::Size(0, 0), 1.0);
  // Gives how much lighter the gap is than the strokes, read on the middle row away from the top
  // and bottom edges. It expects one byte per pixel.
  const auto contrast = [](const cv::Mat& grey) {
    const cv::Mat row = grey.row(grey.rows / 2);
    const double strokes = (row.at<uchar>(18) + row.at<uchar>(21)) / 2.0;
    const double gap = (row.at<uchar>(19) + row.at<uchar>(20)) / 2.0;
    return gap - strokes;
  };
  const double before = contrast(platform::greyMat(pixels));
  // The mono filter comes second to bring the result down to the single channel that `contrast`
  // and the `uchar` reads below rely on.
  const auto smooth = applyingFilter(applyingFilter(platform::imageFromMat(pixels), "CINoiseReduction"), "CIPhotoEffectMono");
  ASSERT_NE(smooth, nullptr);
  const cv::Mat after = platform::matView(*smooth);
  EXPECT_GT(contrast(after), 1.5 * before);
  const cv::Mat row = after.row(after.rows / 2);
  // Each stroke must stay darker than its outer neighbour, 17 on the left and 22 on the right.
  // Otherwise contrast could have been gained by pushing the strokes apart.
  EXPECT_LT(row.at<uchar>(18), row.at<uchar>(17));
  EXPECT_LT(row.at<uchar>(21), row.at<uchar>(22));
}

// Both a filter name that is not supported and an image without pixels are answered with null.
TEST(ApplyingFilter, UnknownFilterOrEmptyImageGivesNothing) {
  EXPECT_EQ(applyingFilter(noiseImage(8, 8, 1), "CISepiaTone"), nullptr);
  EXPECT_EQ(applyingFilter(std::make_shared<const platform::Image>(), "CIPhotoEffectMono"), nullptr);
}

// The EXIF numbers do not follow the order of the names, for example left is 8 and right is 6, so
// each value is listed.
TEST(ExifOrientation, FollowsThePropertyNumbering) {
  using O = platform::ImageOrientation;
  const std::vector<std::pair<O, int>> table{{O::up, 1},           {O::down, 3},          {O::left, 8},
                                             {O::right, 6},        {O::upMirrored, 2},    {O::downMirrored, 4},
                                             {O::leftMirrored, 5}, {O::rightMirrored, 7}};
  for (const auto& [orientation, number] : table) EXPECT_EQ(exifOrientation(orientation), number);
}

// ---- one-pixel-thin pictures ----

// Pictures one pixel wide or high are what a picker or a server may hand
// over; every operation gives its result or nothing, never an exception.
TEST(ThinImages, EveryOperationGivesItsResultOrNothing) {
  struct Case {
    int width, height;
    // Sides are rounded but kept at one pixel or more: 4000 / 3 gives 1333, while 1 / 3 would
    // round to 0 and is held at 1.
    std::pair<int, int> third;  // the size at a factor of one third
  };
  const Case cases[] = {{1, 1, {1, 1}}, {4000, 1, {1333, 1}}, {1, 4000, {1, 1333}}};
  // The real cascade detector is used here, since a scripted one would not show how it copes with
  // a strip one pixel high.
  platform::HaarFaceDetector haar(platform::HaarFaceDetector::findCascade(testing::resourceDirectory()));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const auto image = coordinateImage(c.width, c.height);
    // Declared outside the macro so that the results can still be checked after its block ends.
    ImagePtr third, tiny, huge, zero, notANumber, face, mono, smooth, straight;
    ASSERT_NO_THROW({
      third = shrunkToLimit(image, 1, 3);
      tiny = shrunkToLimit(image, 1, 1e12);
      huge = scaled(image, true, 1e9);
      zero = scaled(image, true, 0.0);
      notANumber = scaled(image, true, std::nan(""));
      face = cropFace(image, haar);
      mono = applyingFilter(image, "CIPhotoEffectMono");
      smooth = applyingFilter(image, "CINoiseReduction");
      straight = perspectiveCorrected(image, Quadrilateral{{0, 0}, {double(c.width), 0}, {double(c.width), double(c.height)}, {0, double(c.height)}});
    });
    ASSERT_TRUE(third);
    EXPECT_EQ(std::pair(third->width(), third->height()), c.third);
    ASSERT_TRUE(tiny);
    // A factor of 1e-12 still leaves one pixel per side.
    EXPECT_EQ(std::pair(tiny->width(), tiny->height()), std::pair(1, 1));
    // Scaling refuses a result that is far too large, a zero factor and a factor that is not a
    // number, each with null.
    EXPECT_FALSE(huge);
    EXPECT_FALSE(zero);
    EXPECT_FALSE(notANumber);
    EXPECT_FALSE(face);
    ASSERT_TRUE(mono);
    EXPECT_EQ(std::pair(mono->width(), mono->height()), std::pair(c.width, c.height));
    ASSERT_TRUE(smooth);
    EXPECT_EQ(std::pair(smooth->width(), smooth->height()), std::pair(c.width, c.height));
    // Just a non-null result is required, because `perspectiveCorrected` may hand back its input
    // when it cannot correct.
    EXPECT_TRUE(straight);
  }
}

// ---- cropFace ----

struct FaceBoxCase {
  // In image pixels with the origin at the top left, as the detector reports it.
  Rect face;
  cv::Rect expected;  // in pixels of a 400 x 500 image
};

class CropFaceBox : public ::testing::TestWithParam<FaceBoxCase> {};

// The expected position is read back from the crop itself: its first pixel holds the column and
// row it had in the source.
TEST_P(CropFaceBox, GrowsThirtySidewaysAndMoreAboveThanBelowClippedToTheImage) {
  const auto image = coordinateImage(400, 500);
  testing::ScriptedFaceDetector detector;
  // The second, tiny face is a decoy; the crop must be built around the first one reported.
  detector.faces = {GetParam().face, {0, 0, 10, 10}};
  const auto crop = cropFace(image, detector);
  ASSERT_NE(crop, nullptr);
  const cv::Rect expected = GetParam().expected;
  EXPECT_EQ(crop->width(), expected.width);
  EXPECT_EQ(crop->height(), expected.height);
  const cv::Vec3b corner = platform::matView(*crop).at<cv::Vec3b>(0, 0);
  EXPECT_EQ(corner[0], expected.x % 256);
  EXPECT_EQ(corner[1], expected.y % 256);
}

// For the last case the box would span x 320 to 420 and y 315 to 525. Cut at 400 and 500 it is 80
// x 185, and its corner pixel reads 64 and 59, which is 320 and 315 modulo 256.
INSTANTIATE_TEST_SUITE_P(
    Boxes, CropFaceBox,
    ::testing::Values(
        // 135 above and 35 below the face, 30 on either side.
        FaceBoxCase{{100, 200, 80, 80}, cv::Rect(70, 65, 140, 250)},
        // Near the top left corner the box is cut at the image edges.
        FaceBoxCase{{10, 40, 60, 60}, cv::Rect(0, 0, 100, 135)},
        // Near the bottom right corner likewise.
        FaceBoxCase{{350, 450, 40, 40}, cv::Rect(320, 315, 80, 185)}));

TEST(CropFace, IsAViewKeepingTheImagesOrientationAndScale) {
  const auto upright = coordinateImage(400, 500);
  // The picture is rebuilt with an unusual orientation and scale, because default values in the
  // crop could not show that they were carried over.
  const auto image = std::make_shared<const platform::Image>(
      platform::Image(upright->width(), upright->height(), 3, upright->pixels(), platform::ImageOrientation::left, 3.0));
  testing::ScriptedFaceDetector detector;
  detector.faces = {{100, 200, 80, 80}};
  const auto crop = cropFace(image, detector);
  ASSERT_NE(crop, nullptr);
  // The crop refers to the source's pixel storage instead of copying it.
  EXPECT_TRUE(crop->sharesPixelsWith(*image));
  EXPECT_EQ(crop->orientation(), platform::ImageOrientation::left);
  EXPECT_EQ(crop->scale(), 3.0);
}

TEST(CropFace, NoFaceGivesNothing) {
  testing::ScriptedFaceDetector detector;
  EXPECT_EQ(cropFace(coordinateImage(50, 50), detector), nullptr);
  // Shows that the null result came after asking the detector, not from an early return.
  EXPECT_EQ(detector.calls, 1);
}

// ---- perspectiveCorrected ----

TEST(PerspectiveCorrected, CutsAWhiteRectangleOutOfABlackImage) {
  // The rectangle spans 100 to 400 and 120 to 340, so the cut-out should be 300 x 220.
  const auto image = blackWithWhiteRectangle(640, 480, cv::Rect(100, 120, 300, 220));
  const Quadrilateral quad{{100, 120}, {400, 120}, {400, 340}, {100, 340}};
  const auto out = perspectiveCorrected(image, quad);
  // Getting the input object back is how a failed correction shows itself, so this must be ruled
  // out before measuring.
  ASSERT_NE(out, image);
  EXPECT_NEAR(out->width(), 300, 2);
  EXPECT_NEAR(out->height(), 220, 2);
  cv::Mat grey;
  cv::cvtColor(platform::matView(*out), grey, cv::COLOR_BGR2GRAY);
  // Black pixels taken in from outside the rectangle pull the mean down; about 4% of them would
  // already fail this.
  EXPECT_GT(cv::mean(grey)[0], 245);
}

TEST(PerspectiveCorrected, StraightensATiltedOutline) {
  cv::Mat mat(600, 800, CV_8UC3, cv::Scalar(0, 0, 0));
  const std::vector<cv::Point> outline{{150, 100}, {600, 160}, {560, 480}, {120, 420}};
  cv::fillConvexPoly(mat, outline, cv::Scalar(255, 255, 255));
  const auto out = perspectiveCorrected(platform::imageFromMat(mat),
                                        Quadrilateral{{150, 100}, {600, 160}, {560, 480}, {120, 420}});
  cv::Mat grey;
  cv::cvtColor(platform::matView(*out), grey, cv::COLOR_BGR2GRAY);
  // Only the anti-aliased rim may be darker.
  EXPECT_GT(cv::mean(grey)[0], 240);
  // The top edge is hypot(450, 60), about 454 pixels, and the bottom edge about 444. The output
  // takes the longer one.
  EXPECT_NEAR(out->width(), std::hypot(450, 60), 2);
}

TEST(PerspectiveCorrected, CornerNamesAreReSortedByPosition) {
  const auto image = coordinateImage(500, 400);
  const Quadrilateral right{{50, 60}, {450, 70}, {440, 350}, {40, 340}};
  // `swapped` exchanges top and bottom, as happens when the y axis points the other way;
  // `shuffled` mixes all four names. The points stay the same, so the output must too.
  const Quadrilateral swapped{right.bottomLeft, right.bottomRight, right.topRight, right.topLeft};
  const Quadrilateral shuffled{right.bottomRight, right.topLeft, right.bottomLeft, right.topRight};
  const auto expected = perspectiveCorrected(image, right);
  ASSERT_NE(expected, image);
  EXPECT_EQ(perspectiveCorrected(image, swapped)->pixels(), expected->pixels());
  EXPECT_EQ(perspectiveCorrected(image, shuffled)->pixels(), expected->pixels());
}

TEST(PerspectiveCorrected, UsesTheUprightImage) {
  // Stored sideways: the quad is given in the upright picture's pixels.
  cv::Mat stored(300, 200, CV_8UC3, cv::Scalar(0, 0, 0));
  cv::rectangle(stored, cv::Rect(0, 0, 200, 150), cv::Scalar(255, 255, 255), cv::FILLED);
  // A freshly allocated `cv::Mat` has no gaps between rows, so its bytes can be copied as one run
  // of `total() * 3`.
  auto image = std::make_shared<const platform::Image>(200, 300, 3,
      std::vector<std::uint8_t>(stored.data, stored.data + stored.total() * 3), platform::ImageOrientation::right);
  // Rotated clockwise the white top half becomes the right half of a 300 x 200 picture.
  const auto out = perspectiveCorrected(image, Quadrilateral{{160, 10}, {290, 10}, {290, 190}, {160, 190}});
  cv::Mat grey;
  cv::cvtColor(platform::matView(*out), grey, cv::COLOR_BGR2GRAY);
  EXPECT_GT(cv::mean(grey)[0], 250);
  // The rotation is now in the pixels, so the tag must be reset or a viewer would turn the picture
  // again.
  EXPECT_EQ(out->orientation(), platform::ImageOrientation::up);
}

// The unusable outlines are a single point, four points on one line and one with a coordinate that
// is not a number. Each must return the same object, not a copy.
TEST(PerspectiveCorrected, WithoutQuadOrWithADegenerateOneReturnsTheInput) {
  const auto image = coordinateImage(100, 100);
  const std::vector<std::optional<Quadrilateral>> inputs{
      std::nullopt,
      Quadrilateral{{10, 10}, {10, 10}, {10, 10}, {10, 10}},
      Quadrilateral{{0, 0}, {50, 50}, {100, 100}, {25, 25}},
      Quadrilateral{{0, 0}, {std::nan(""), 0}, {10, 10}, {0, 10}},
  };
  for (const auto& quad : inputs) EXPECT_EQ(perspectiveCorrected(image, quad), image);
}

}  // namespace
}  // namespace ardenlume
