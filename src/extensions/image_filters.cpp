#include <opencv2/imgproc.hpp>

#include "extensions/image_helpers.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume {
namespace {

cv::Mat noiseReduced(const cv::Mat& source) {
  // A small median removes sensor speckle without rounding glyph edges; the
  // light unsharp mask restores the strokes it softens.
  cv::Mat smooth;
  cv::medianBlur(source, smooth, 3);
  cv::Mat blurred;
  cv::GaussianBlur(smooth, blurred, cv::Size(0, 0), 2.0);
  cv::Mat out;
  cv::addWeighted(smooth, 1.4, blurred, -0.4, 0, out);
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
