#pragma once
// The Emirates ID card reader as the chip-reading screen drives it: prepare
// the outside toolkit, then read the card with the access data of the
// printed side. Both complete once on the main run loop.

#include <functional>
#include <memory>
#include <optional>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/document_result_type.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "public/ardenlume_network_result.hpp"

namespace ardenlume {

class EmiratesIDCardReading {
 public:
  virtual ~EmiratesIDCardReading() = default;
  // The printed side whose data opens the card.
  std::shared_ptr<const DocumentResultType> documentResult;
  // Nothing on success.
  virtual void initializeToolkit(std::function<void(std::optional<ArdenlumeError>)> completion) = 0;
  // The card's data as the electronic result.
  virtual void readCardData(
      std::function<void(ArdenlumeNetworkResult<std::shared_ptr<ElectronicResult>>)> completion) = 0;
};

// ICAIDCardReader on the environment's toolkit and tag sessions (creating it
// copies the toolkit's configuration files). Where the toolkit does not exist
// it reports `errorToolKit` when asked to prepare it.
[[nodiscard]] std::shared_ptr<EmiratesIDCardReading> makeEmiratesIDCardReader(
    const std::shared_ptr<platform::Environment>& environment);

}  // namespace ardenlume
