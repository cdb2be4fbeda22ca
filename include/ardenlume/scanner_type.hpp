#pragma once
// The two protocols that frame every use of the kit: what an entry object is
// to the host, and what the host's delegate is to the kit.

#include <functional>
#include <memory>

#include "ardenlume/barcode_data.hpp"
#include "ardenlume/biometric_result.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/final_result.hpp"
#include "ardenlume/forgery_results.hpp"
#include "ardenlume/optical_result.hpp"

namespace ardenlume {

namespace platform {
class ViewController;
}

class ArdenlumeDelegate;
using Completion = std::function<void()>;

class ARDENLUME_EXPORT ScannerType {
 public:
  virtual ~ScannerType() = default;
  // The host's screen that presents and dismisses the flow (held weakly).
  [[nodiscard]] virtual std::shared_ptr<platform::ViewController> presenter() const = 0;
  virtual void setPresenter(std::weak_ptr<platform::ViewController> presenter) = 0;
  // Presents the flow; `completion` runs after the presentation.
  virtual void startScan(Completion completion = nullptr) = 0;
  // Dismisses the flow; `completion` runs after the dismissal.
  virtual void stopScan(Completion completion = nullptr) = 0;
  // The receiver of the one completion call (held weakly).
  [[nodiscard]] virtual std::shared_ptr<ArdenlumeDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<ArdenlumeDelegate> delegate) = 0;
};

class ARDENLUME_EXPORT ArdenlumeDelegate {
 public:
  virtual ~ArdenlumeDelegate() = default;
  // The end of a document flow (passport, ID card, barcode).
  virtual void scanner(ScannerType& scanner, std::shared_ptr<FinalResult> didCompleteWithResults,
                       std::shared_ptr<OpticalResult> opticalResult,
                       std::shared_ptr<ElectronicResult> electronicResult,
                       std::shared_ptr<ForgeryResults> forgeryReuslt,
                       std::shared_ptr<BarcodeData> barcodeData) = 0;
  // The end of face matching.
  virtual void matcher(ScannerType& matcher, std::shared_ptr<FinalResult> didCompleteWithResults,
                       std::shared_ptr<OpticalResult> opticalResult,
                       std::shared_ptr<ElectronicResult> electronicResult,
                       std::shared_ptr<BiometricResult> biometricResult) = 0;
};

}  // namespace ardenlume
