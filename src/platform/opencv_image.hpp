#pragma once
// Bridges between platform::Image and OpenCV matrices.

#include <opencv2/core.hpp>

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

// A matrix over the image's pixels without copying (CV_8UC1/3/4, the image's
// stride as its step). The matrix must not outlive the image and must not be
// written to.
[[nodiscard]] cv::Mat matView(const Image& image);

// A shared image over the matrix's pixels (8-bit, 1, 3 or 4 channels; other
// depths are converted). A matrix handed over by std::move that nobody else
// holds becomes the image's buffer as it is; otherwise the pixels are copied,
// since whoever else holds the matrix could write into it later.
[[nodiscard]] ImagePtr imageFromMat(cv::Mat mat, ImageOrientation orientation = ImageOrientation::up,
                                    double scale = 1.0);

// The pixels turned upright by the image's orientation (a new matrix, or a
// view when the image is already upright).
[[nodiscard]] cv::Mat uprightMat(const Image& image);

// One grey channel of an 8-bit matrix: the matrix itself when it already is.
[[nodiscard]] cv::Mat greyMat(const cv::Mat& mat);

// The part `share` (shares of the sides, origin top left) of a picture of
// `size`, grown out to whole pixels and kept inside the picture.
[[nodiscard]] cv::Rect pixelsOfShare(const Rect& share, cv::Size size);

}  // namespace ardenlume::platform
