#pragma once
// What the barcode screen offers whoever creates and presents it.

#include <memory>
#include <optional>
#include <string>

#include "extensions/gif.hpp"
#include "passport/barcode_scanner_controller_delegate.hpp"

namespace ardenlume {

class BarcodeScannerControllerType {
 public:
  virtual ~BarcodeScannerControllerType() = default;
  // Held weakly; hears of every code read, on the main queue.
  virtual void setScannerDelegate(std::weak_ptr<BarcodeScannerControllerDelegate> delegate) = 0;
  // Chooses the payload format.
  virtual void setIssuingState(std::optional<std::string> state) = 0;
  virtual void setAnimationGif(std::optional<Gif> gif) = 0;
  virtual void startScanning() = 0;
  virtual void stopScanning() = 0;
};

}  // namespace ardenlume
