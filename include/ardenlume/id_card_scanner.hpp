#pragma once
// The host's way into the ID-card flow: create it with a presenting screen,
// a configuration and the platform, set the delegate, optionally hand over
// the issuing state and an earlier optical result, start the scan. The
// outcome reaches the delegate in one call, on the main run loop; the flow's
// screens stay until the host calls stopScan.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"

namespace ardenlume {

class APIService;
class ScannerControllerDelegate;
class IDCardScannerController;

class ARDENLUME_EXPORT IDCardScanner final : public ScannerType, public std::enable_shared_from_this<IDCardScanner> {
 public:
  // The service client is built from the configuration's address and client
  // name now; an unusable address is reported by startScan.
  [[nodiscard]] static std::shared_ptr<IDCardScanner> make(
      std::weak_ptr<platform::ViewController> presenter, IDCardScannerConfiguration configuration,
      std::shared_ptr<platform::Environment> environment = platform::makeDefaultEnvironment());
  ~IDCardScanner() override;

  [[nodiscard]] std::shared_ptr<platform::ViewController> presenter() const override { return presenter_.lock(); }
  void setPresenter(std::weak_ptr<platform::ViewController> presenter) override { presenter_ = std::move(presenter); }
  [[nodiscard]] std::shared_ptr<ArdenlumeDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ArdenlumeDelegate> delegate) override { delegate_ = std::move(delegate); }

  // The document's issuing state (a three-letter code or a country name),
  // used by back-side-only scans; nothing (std::nullopt) clears it.
  void setIssuingState(std::optional<std::string> state) { issuingState_ = std::move(state); }
  // An earlier optical result, used by back-side-only scans and in chip mode; nullptr clears it.
  void setOpticalResult(std::shared_ptr<OpticalResult> result) { opticalResult_ = std::move(result); }

  void startScan(Completion completion = nullptr) override;
  // Dismisses the flow from the main run loop; nothing reaches the delegate afterwards.
  void stopScan(Completion completion = nullptr) override;

  [[nodiscard]] const IDCardScannerConfiguration& configuration() const { return configuration_; }
  void setConfiguration(IDCardScannerConfiguration configuration) { configuration_ = std::move(configuration); }


 private:
  IDCardScanner(std::weak_ptr<platform::ViewController> presenter, IDCardScannerConfiguration configuration,
                std::shared_ptr<platform::Environment> environment);
  void reportFailure(const ArdenlumeError& error);

  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<const APIService> apiService_;
  std::weak_ptr<platform::ViewController> presenter_;
  std::weak_ptr<ArdenlumeDelegate> delegate_;
  IDCardScannerConfiguration configuration_;
  std::optional<std::string> issuingState_;
  std::shared_ptr<OpticalResult> opticalResult_;
  // Receives the flow's result and hands it to the delegate.
  std::shared_ptr<ScannerControllerDelegate> receiver_;
  std::weak_ptr<IDCardScannerController> flow_;
};

}  // namespace ardenlume
