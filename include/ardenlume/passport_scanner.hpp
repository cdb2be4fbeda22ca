#pragma once
// The host's way into the passport flow: create it with a presenting screen,
// a configuration and the platform, set the delegate, start the scan. The
// flow's outcome reaches the delegate in one call, on the main run loop; the
// flow's screens stay until the host calls stopScan.

#include <memory>

#include "ardenlume/export.hpp"
#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"

namespace ardenlume {

class APIService;
class ScannerControllerDelegate;
class PassportScannerController;

class ARDENLUME_EXPORT PassportScanner final : public ScannerType, public std::enable_shared_from_this<PassportScanner> {
 public:
  // The service client is built from the configuration's address and client
  // name now; an unusable address is reported by startScan.
  [[nodiscard]] static std::shared_ptr<PassportScanner> make(
      std::weak_ptr<platform::ViewController> presenter, PassportScannerConfiguration configuration,
      std::shared_ptr<platform::Environment> environment = platform::makeDefaultEnvironment());
  ~PassportScanner() override;

  [[nodiscard]] std::shared_ptr<platform::ViewController> presenter() const override { return presenter_.lock(); }
  void setPresenter(std::weak_ptr<platform::ViewController> presenter) override { presenter_ = std::move(presenter); }
  [[nodiscard]] std::shared_ptr<ArdenlumeDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ArdenlumeDelegate> delegate) override { delegate_ = std::move(delegate); }

  // An earlier optical result, used only in chip mode; nullptr clears it.
  void setOpticalResult(std::shared_ptr<OpticalResult> result) { opticalResult_ = std::move(result); }

  void startScan(Completion completion = nullptr) override;
  void stopScan(Completion completion = nullptr) override;

  [[nodiscard]] const PassportScannerConfiguration& configuration() const { return configuration_; }


 private:
  PassportScanner(std::weak_ptr<platform::ViewController> presenter, PassportScannerConfiguration configuration,
                  std::shared_ptr<platform::Environment> environment);
  void reportFailure(const ArdenlumeError& error);

  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<const APIService> apiService_;
  std::weak_ptr<platform::ViewController> presenter_;
  std::weak_ptr<ArdenlumeDelegate> delegate_;
  PassportScannerConfiguration configuration_;
  std::shared_ptr<OpticalResult> opticalResult_;
  // Receives the flow's result and hands it to the delegate.
  std::shared_ptr<ScannerControllerDelegate> receiver_;
  // The flow on display, so stopScan can silence it.
  std::weak_ptr<PassportScannerController> flow_;
};

}  // namespace ardenlume
