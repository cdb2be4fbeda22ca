#pragma once
// Face matching for a host: the holder's selfie (photo or short video) is
// matched on the verification server against the face of a document the
// host has read before. The outcome reaches the host's delegate in one
// `matcher(...)` call; the flow's screens stay until `stopScan`.

#include <memory>

#include "ardenlume/ardenlume_error.hpp"
#include "ardenlume/biometric_result.hpp"
#include "ardenlume/electronic_result.hpp"
#include "ardenlume/export.hpp"
#include "ardenlume/optical_result.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/view_controller.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "ardenlume/scanner_type.hpp"

namespace ardenlume {

class APIService;

class ARDENLUME_EXPORT OrvMatcher final : public ScannerType, public std::enable_shared_from_this<OrvMatcher> {
 public:
  // A matcher presenting from `presenter` (held weakly). Without an
  // environment the platform's default one is used. An unusable service
  // address is reported by `startScan`.
  [[nodiscard]] static std::shared_ptr<OrvMatcher> make(std::weak_ptr<platform::ViewController> presenter,
                                                        OrvMatcherConfiguration configuration,
                                                        std::shared_ptr<platform::Environment> environment = nullptr);
  ~OrvMatcher() override;
  OrvMatcher(const OrvMatcher&) = delete;
  OrvMatcher& operator=(const OrvMatcher&) = delete;

  [[nodiscard]] std::shared_ptr<platform::ViewController> presenter() const override { return presenter_.lock(); }
  void setPresenter(std::weak_ptr<platform::ViewController> presenter) override { presenter_ = std::move(presenter); }
  [[nodiscard]] std::shared_ptr<ArdenlumeDelegate> delegate() const override { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ArdenlumeDelegate> delegate) override { delegate_ = std::move(delegate); }
  [[nodiscard]] const OrvMatcherConfiguration& configuration() const { return configuration_; }

  // The results of an earlier document read; the chip's face is preferred
  // as the reference. Null clears.
  void setOpticalResult(std::shared_ptr<OpticalResult> result) { opticalResult_ = std::move(result); }
  void setElectronicResult(std::shared_ptr<ElectronicResult> result) { electronicResult_ = std::move(result); }

  // Presents a new matching flow; an unusable service address is reported
  // at once instead and `completion` does not run.
  void startScan(Completion completion = nullptr) override;
  // Dismisses what the presenter presents; nothing without a presenter.
  void stopScan(Completion completion = nullptr) override;
  // Prepares both images and sends nothing: what it should send is not settled.
  void matchImage(const platform::ImagePtr& first, const platform::ImagePtr& second);

  // The flow's outcome, handed to the host with the results held here.
  void didFinishMatching(std::shared_ptr<BiometricResult> result);
  void didFailMatching(const ArdenlumeError& error);

 private:
  class FlowDelegate;
  OrvMatcher(std::weak_ptr<platform::ViewController> presenter, OrvMatcherConfiguration configuration,
             std::shared_ptr<platform::Environment> environment);
  void reportFailure(const ArdenlumeError& error);

  std::weak_ptr<platform::ViewController> presenter_;
  std::weak_ptr<ArdenlumeDelegate> delegate_;
  std::shared_ptr<const APIService> apiService_;
  OrvMatcherConfiguration configuration_;
  std::shared_ptr<OpticalResult> opticalResult_;
  std::shared_ptr<ElectronicResult> electronicResult_;
  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<FlowDelegate> flowDelegate_;
};

}  // namespace ardenlume
