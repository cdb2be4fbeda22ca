#include <opencv2/imgproc.hpp>

#include "extensions/image_helpers.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

cv::Mat noiseReduced(const cv::Mat& source) {
  // Text seen by a camera comes soft (focus, motion, a low resolution), and
  // what tells its glyphs apart (the bar of an H, the gap in a C) is a
  // stroke or two wide. An unsharp mask brings those strokes back apart;
  // sensor speckle is left to the recogniser, which weighs ink against the
  // print around it. Smoothing first costs more than it saves: a median, or
  // a blur of a pixel, closes the very gaps the mask is there to open.
  constexpr double kRadius = 2.0, kAmount = 1.5;
  cv::Mat blurred;
  cv::GaussianBlur(source, blurred, cv::Size(0, 0), kRadius);
  cv::Mat out;
  cv::addWeighted(source, 1 + kAmount, blurred, -kAmount, 0, out);
  return out;
}

cv::Mat mono(const cv::Mat& source) {
  cv::Mat grey = platform::greyMat(source);
  return grey.data == source.data ? grey.clone() : grey;
}

}  // namespace

int exifOrientation(platform::ImageOrientation orientation) {
  using platform::ImageOrientation;
  switch (orientation) {
    case ImageOrientation::up: return 1;
    case ImageOrientation::down: return 3;
    case ImageOrientation::left: return 8;
    case ImageOrientation::right: return 6;
    case ImageOrientation::upMirrored: return 2;
    case ImageOrientation::downMirrored: return 4;
    case ImageOrientation::leftMirrored: return 5;
    case ImageOrientation::rightMirrored: return 7;
  }
  return 6;
}

platform::ImagePtr applyingFilter(const platform::ImagePtr& image, const std::string& filterName) {
  if (!image || image->empty()) return nullptr;
  try {
    const cv::Mat source = platform::matView(*image);
    if (filterName == "CINoiseReduction") return platform::imageFromMat(noiseReduced(source));
    if (filterName == "CIPhotoEffectMono") return platform::imageFromMat(mono(source));
  } catch (const cv::Exception&) {
  }
  return nullptr;
}

}  // namespace ardenlume
