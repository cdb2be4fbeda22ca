#pragma once
// What passes between the preview screen and a document flow: its
// appearance and its three buttons, each reported on the main run loop.

#include "ardenlume/platform/image.hpp"

namespace ardenlume {

// The type under which the preview makes itself known to the flows, which
// recognise it as the last screen of their navigation stack.
class PreviewControllerType {
 public:
  virtual ~PreviewControllerType() = default;
};

class DocumentPreviewControllerDelegate {
 public:
  virtual ~DocumentPreviewControllerDelegate() = default;
  // Each time the preview's view has appeared, with the image it shows.
  virtual void previewDidAppear(PreviewControllerType& preview, platform::ImagePtr image) = 0;
  virtual void didTapProceed() = 0;
  virtual void didTapEdit() = 0;
  virtual void didTapRescan() = 0;
};

}  // namespace ardenlume
