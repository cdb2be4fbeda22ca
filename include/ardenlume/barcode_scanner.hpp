#pragma once
// The barcode reader's entry object. It has no public way in: nothing outside
// the kit can create one, and starting or stopping it does nothing.

#include <memory>

#include "ardenlume/export.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"

namespace ardenlume {

struct BarcodeScannerAccess;

class ARDENLUME_EXPORT BarcodeScanner final : public ScannerType {
 public:
  [[nodiscard]] std::shared_ptr<platform::ViewController> presenter() const override { return presenter_.lock(); }
  void setPresenter(std::weak_ptr<platform::ViewController> presenter) override { presenter_ = std::move(presenter); }
  [[nodiscard]] std::shared_ptr<ArdenlumeDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ArdenlumeDelegate> delegate) override { delegate_ = std::move(delegate); }
  [[nodiscard]] const std::shared_ptr<BarcodeScannerConfiguration>& configuration() const { return configuration_; }
  void setConfiguration(std::shared_ptr<BarcodeScannerConfiguration> configuration) {
    configuration_ = std::move(configuration);
  }

  // Do nothing; `completion` is not run.
  void startScan(Completion completion = nullptr) override;
  void stopScan(Completion completion = nullptr) override;

 private:
  BarcodeScanner() = default;
  friend struct BarcodeScannerAccess;

  std::weak_ptr<ArdenlumeDelegate> delegate_;
  std::weak_ptr<platform::ViewController> presenter_;
  std::shared_ptr<BarcodeScannerConfiguration> configuration_;
};

}  // namespace ardenlume
