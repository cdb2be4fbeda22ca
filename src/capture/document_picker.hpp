#pragma once
// What passes between a capture screen ("picker") and a document flow. A
// picker reports at most one outcome per startScanning, always on the main
// run loop, to a delegate it holds weakly.

#include <optional>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/platform/image.hpp"
#include "extensions/gif.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

class DocumentPickableController;

class DocumentPickerDelegate {
 public:
  virtual ~DocumentPickerDelegate() = default;
  // The captured or chosen document image, with the outline found in it
  // (nothing when none was found or none is looked for).
  virtual void didPickImage(DocumentPickableController& picker, platform::ImagePtr image,
                            std::optional<Quadrilateral> quad) = 0;
  // The picker cannot deliver an image.
  virtual void didFailWithError(DocumentPickableController& picker, ArdenlumeError error) = 0;
};

class DocumentPickableController {
 public:
  virtual ~DocumentPickableController() = default;
  // The hint shown while capturing. Setting it loads the screen's view and
  // plays the hint; nothing clears it.
  [[nodiscard]] virtual std::optional<Gif> animationGif() const = 0;
  virtual void setAnimationGif(std::optional<Gif> gif) = 0;
  // Begins (or begins again) capturing.
  virtual void startScanning() = 0;
  virtual void stopScanning() = 0;
};

}  // namespace ardenlume
