#pragma once
// The steps both document flows (passport, ID card) share: the handshake on
// first appearance (service check, then the flow's signing key, a loader
// meanwhile), the guidance alert, starting the screen on top of the stack
// with the one-shot scan timer, cancel, and the one path through which
// every result leaves the flow.
//
// Results are posted to the main run loop and dropped once the flow has been
// torn down (the host stopped it), so nothing reaches the host afterwards.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/dispatcher.hpp"
#include "capture/ardenlume_navigation_controller.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/loading_indicators.hpp"
#include "network/api_service.hpp"
#include "network/initialization_api_manager.hpp"
#include "passport/scanner_controller_delegate.hpp"
#include "public/ardenlume_network_result.hpp"
#include "public/ardenlume_result.hpp"

namespace ardenlume {

class DocumentScannerController : public ArdenlumeNavigationController,
                                  public LoadingIndicatorPresentable,
                                  public DismissDelegate {
 public:
  DocumentScannerController(std::shared_ptr<platform::Environment> environment,
                            std::shared_ptr<const APIService> apiService);
  ~DocumentScannerController() override;

  std::weak_ptr<ScannerControllerDelegate> scannerDelegate;
  // The running scan timer, if any.
  std::shared_ptr<platform::Timer> timer;

  InitializationAPIManager initializationManager;
  // The flow's signing key once the key exchange succeeded. Never logged.
  std::optional<std::string> hmacKey;
  bool isWSVerified = false;

  void viewDidAppear(bool animated) override;

  void handleVersionResponse(const ArdenlumeNetworkResult<bool>& result);
  void requestHMACKey();
  void handleKeyResponse(const ArdenlumeNetworkResult<std::string>& result);
  void passKeyToNFCScanner();
  void showGuidelines();
  void startScanning();
  void startTimer();
  void stopTimer();
  void scanTimedOut();
  void dismiss() override;

  // The one way out: stops the timer, builds the result from `error`, lets
  // `attach` add the step's results, and hands it to the entry object on the
  // main run loop.
  void report(const ArdenlumeError& error, const std::function<void(ArdenlumeResult&)>& attach = nullptr);

  // The host stopped the flow: the timer stops and nothing more is reported.
  void tearDown();
  [[nodiscard]] bool isTornDown() const { return tornDown_; }

 protected:
  // The flow's guidance text; nothing shows no alert.
  [[nodiscard]] virtual std::optional<std::string> guidelinesText() const = 0;
  [[nodiscard]] std::shared_ptr<platform::ViewController> loaderPresenter() override { return shared_from_this(); }
  // Runs `task` now on the main run loop, else posts it there: reports from
  // other queues touch flow state only on the main loop.
  void onMainLoop(std::function<void(DocumentScannerController&)> task);
  // Hides the loader, then runs `next`; `next` runs even when no loader is up.
  void hideLoaderThen(platform::Task next);
  [[nodiscard]] platform::Dispatcher& dispatcher() const;
  template <typename Self>
  [[nodiscard]] std::weak_ptr<Self> weakAs(Self* self) {
    return std::static_pointer_cast<Self>(self->shared_from_this());
  }

 private:
  std::weak_ptr<DocumentScannerController> weakSelf();
  bool tornDown_ = false;
};

}  // namespace ardenlume
