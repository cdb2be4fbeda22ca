#pragma once
// How the chip-reading screen and a document flow talk: the flow recognises
// the screen on top of its stack by NFCScannerControllerType, hands it the
// flow's key and starts it; the screen reports one outcome per read.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/electronic_result.hpp"

namespace ardenlume {

class NFCScannerControllerType;

class NFCScannerControllerDelegate {
 public:
  virtual ~NFCScannerControllerDelegate() = default;
  // The chip was read and checked.
  virtual void didReadElectronicResult(NFCScannerControllerType& controller,
                                       std::shared_ptr<ElectronicResult> result) = 0;
  // The read failed or was cancelled.
  virtual void didFailWithError(NFCScannerControllerType& controller, ArdenlumeError error) = 0;
};

class NFCScannerControllerType {
 public:
  virtual ~NFCScannerControllerType() = default;
  // The flow's signing key; reading starts only once it is set.
  std::optional<std::string> hmacKey;
  virtual void startReading() = 0;
};

}  // namespace ardenlume
