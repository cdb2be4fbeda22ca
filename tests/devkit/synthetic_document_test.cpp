/*
 * Checks the generated sample documents that other tests can use as camera input. A holder record
 * is turned into machine-readable zone lines and into rendered pages or cards, whose second
 * argument is pixels per millimetre. A rendered page then goes through `placeInFrame`, which
 * returns the picture together with the outline where the page ended up.
 */
#include "devkit/synthetic_document.hpp"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "platform/opencv_image.hpp"

namespace ardenlume::devkit {
namespace {

// Sets just the code and expiry; name, number and birth date come from the `DocumentHolder`
// defaults.
DocumentHolder icaoSpecimen(std::string code) {
  DocumentHolder holder;
  holder.documentCode = std::move(code);
  holder.expiryDate = "120415";
  return holder;
}

TEST(SyntheticDocument, ZoneLinesCarryTheRightCheckDigits) {
  const auto td3 = td3Lines(icaoSpecimen("P"));
  EXPECT_EQ(td3[0], "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<");
  // Digits are weighted 7, 3, 1 in turn and summed modulo 10: expiry 120415 gives 7+6+0+28+3+5 =
  // 49, hence the 9 after it.
  EXPECT_EQ(td3[1], "L898902C36UTO7408122F1204159ZE184226B<<<<<10");

  auto card = icaoSpecimen("I");
  card.documentNumber = "D23145890";
  card.optionalData = "";
  const auto td1 = td1Lines(card);
  EXPECT_EQ(td1[0], "I<UTOD231458907<<<<<<<<<<<<<<<");
  EXPECT_EQ(td1[1], "7408122F1204159UTO<<<<<<<<<<<6");
  EXPECT_EQ(td1[2], "ERIKSSON<<ANNA<MARIA<<<<<<<<<<");
}

TEST(SyntheticDocument, PagesAndCardsHaveTheirPrintedSizes) {
  const DocumentHolder holder;
  const auto page = renderPassportPage(holder, 10);
  EXPECT_EQ(page->width(), 1250);
  EXPECT_EQ(page->height(), 880);
  const auto front = renderIdCardFront(holder, 10);
  EXPECT_EQ(front->width(), 856);
  EXPECT_EQ(front->height(), 540);
  EXPECT_EQ(front->channels(), 4);
  // Rounded corners are transparent.
  EXPECT_EQ(platform::matView(*front).at<cv::Vec4b>(0, 0)[3], 0);
  EXPECT_EQ(renderIdCardBack(holder, 5)->width(), 428);
}

TEST(SyntheticDocument, TheZoneIsPrintedInDarkInkAcrossThePage) {
  const auto page = renderPassportPage(DocumentHolder{}, 10);
  cv::Mat grey;
  cv::cvtColor(platform::matView(*page), grey, cv::COLOR_BGR2GRAY);
  // The comparison yields a mask that is non-zero where ink is dark, which is what `boundingRect`
  // measures.
  const cv::Mat zone = grey(cv::Rect(0, 700, 1250, 180)) < 100;
  const cv::Rect ink = cv::boundingRect(zone);
  EXPECT_NEAR(ink.x, 60, 6);
  // 44 x 2.54 mm x 10 is about 1118 pixels, less the blank margin around the outer glyphs.
  EXPECT_GT(ink.width, 1100);  // 44 characters at 2.54 mm
}

TEST(SyntheticDocument, FrameReportsWhereTheDocumentLies) {
  FramePlacement placement;
  placement.rotationDegrees = 5;
  placement.tiltDegrees = 10;
  const auto frame = placeInFrame(renderPassportPage(DocumentHolder{}, 8), placement);
  EXPECT_EQ(frame.image->width(), 1920);
  EXPECT_EQ(frame.image->height(), 1080);
  const auto& q = frame.outline;
  // Tilted away at the top: the top edge is the shorter one.
  EXPECT_LT(std::hypot(q.topRight.x - q.topLeft.x, q.topRight.y - q.topLeft.y),
            std::hypot(q.bottomRight.x - q.bottomLeft.x, q.bottomRight.y - q.bottomLeft.y));
  // The page is light, the desk dark.
  const cv::Mat mat = platform::matView(*frame.image);
  const cv::Point2d middle = (cv::Point2d(q.topLeft.x, q.topLeft.y) + cv::Point2d(q.bottomRight.x, q.bottomRight.y)) / 2;
  EXPECT_GT(cv::mean(mat.at<cv::Vec3b>(cv::Point(middle)))[0], 0);
  EXPECT_LT(cv::mean(mat(cv::Rect(0, 0, 40, 40)))[0], 140);
  // Same seed, same frame.
  EXPECT_EQ(placeInFrame(renderPassportPage(DocumentHolder{}, 8), placement).image->pixels(), frame.image->pixels());
}

}  // namespace
}  // namespace ardenlume::devkit
