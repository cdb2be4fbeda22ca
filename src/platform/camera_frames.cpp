/*
 * Turns a camera frame by quarter turns and gives it the requested pixel layout, with as little
 * pixel work as possible. A frame that already fits is returned as the same shared image;
 * otherwise the channels are converted first and the result is rotated. An OpenCV failure gives a
 * null image instead of an exception.
 */
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "ardenlume/platform/camera.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {

ImagePtr orientedFrame(const ImagePtr& image, int quarterTurns, PixelFormat format) {
  if (!image || image->empty()) return image;
  // Any count, negative ones included, becomes 0 to 3: -1 gives (-1 + 4) % 4 = 3.
  const int turns = ((quarterTurns % 4) + 4) % 4;
  const int wanted = format == PixelFormat::bgra32 ? 4 : 3;
  if (turns == 0 && image->channels() == wanted) return image;
  try {
    cv::Mat source = matView(*image);
    cv::Mat converted;
    if (image->channels() == wanted) {
      // Shares the source's pixels. A turn is still due in this case, and cv::rotate writes into
      // `turned`, so the source stays unchanged.
      converted = source;
    } else {
      const int code = wanted == 4 ? (image->channels() == 1 ? cv::COLOR_GRAY2BGRA : cv::COLOR_BGR2BGRA)
                                   : (image->channels() == 1 ? cv::COLOR_GRAY2BGR : cv::COLOR_BGRA2BGR);
      cv::cvtColor(source, converted, code);
    }
    // Only a conversion or rotation writes new pixels; they are adopted, not copied.
    if (turns == 0) return imageFromMat(std::move(converted), image->orientation(), image->scale());
    cv::Mat turned;
    if (turns == 1) cv::rotate(converted, turned, cv::ROTATE_90_CLOCKWISE);
    if (turns == 2) cv::rotate(converted, turned, cv::ROTATE_180);
    if (turns == 3) cv::rotate(converted, turned, cv::ROTATE_90_COUNTERCLOCKWISE);
    return imageFromMat(std::move(turned), image->orientation(), image->scale());
  } catch (const cv::Exception&) {
    return nullptr;
  }
}

}  // namespace ardenlume::platform
