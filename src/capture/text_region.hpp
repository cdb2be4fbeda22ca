#pragma once
// The band of long text lines (a machine-readable zone runs almost across the
// page) in an image.

#include <functional>

#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/recognition.hpp"

namespace ardenlume {

// Calls `completion` with the image cropped to the union of the text lines
// wider than half the image, when that union is at most 0.35 of the image's
// height; otherwise, or when detection fails, with nothing. Runs on the
// calling thread.
void detectTextRegion(const platform::ImagePtr& image, platform::TextRecognizer& recognizer,
                      const std::function<void(platform::ImagePtr)>& completion);

}  // namespace ardenlume
