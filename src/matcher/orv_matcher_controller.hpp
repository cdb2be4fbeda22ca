/*
 * Declares the controller that OrvMatcher presents for a face match, together with the delegate
 * that hears its outcome. The owner sets documentResult and matcherDelegate before presenting; the
 * handshake then fills isWSVerified and hmacKey, and a capture fills capturedImage. Later steps
 * read these members instead of being passed them, so the order of the steps matters.
 */
#pragma once
// The face-matching flow: one selfie screen (photo or video), the handshake
// with the verification server while it shows, and one match request per
// capture, chosen by media type, enrolment and the compliance check. The
// server decides the match; the flow hands its answer on.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/biometric_result.hpp"
#include "ardenlume/document_result_type.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "capture/ardenlume_navigation_controller.hpp"
#include "capture/dismissable_view_controller.hpp"
#include "capture/loading_indicators.hpp"
#include "matcher/bio_metric_capture.hpp"
#include "network/api_service.hpp"
#include "network/initialization_api_manager.hpp"
#include "network/orv_matcher_api_manager.hpp"

namespace ardenlume {

// Nothing in the flow limits it to a single report: after a failed match, another capture can
// bring another call.
class OrvMatcherControllerDelegate {
 public:
  virtual ~OrvMatcherControllerDelegate() = default;
  virtual void didFinishMatching(std::shared_ptr<BiometricResult> result) = 0;
  virtual void didFailMatching(ArdenlumeError error) = 0;
};

class OrvMatcherController final : public ArdenlumeNavigationController,
                                   public DismissDelegate,
                                   public LoadingIndicatorPresentable,
                                   public LoadingAlertPresentable,
                                   public BioMetricCaptureControllerDelegate {
 public:
  OrvMatcherController(std::shared_ptr<platform::Environment> environment, OrvMatcherConfiguration configuration,
                       const APIService& apiService);

  // Absent until getHMACKey succeeds; didCaptureFace sends nothing without it.
  std::optional<std::string> hmacKey;
  // True once the version check passes, which is before the key has arrived.
  bool isWSVerified = false;
  InitializationAPIManager initializationManager;
  OrvMatcherAPIManager matcherManager;
  // Weak, as OrvMatcher owns the delegate; once it is gone, reports are dropped.
  std::weak_ptr<OrvMatcherControllerDelegate> matcherDelegate;
  // Set it before the view loads: the capture screen's showPopup is derived from it, and
  // viewDidAppear fails the flow when it is null.
  std::shared_ptr<const DocumentResultType> documentResult;
  // mediaType picks the screen and later the request, so it must not change between the two.
  OrvMatcherConfiguration configuration;
  platform::ImagePtr capturedImage;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

  void showFacePhotoCapture();
  void showFaceVideoCapture();
  void handleMatchResult(const ArdenlumeNetworkResult<OrvMatcherICAOResponse>& result);

  void dismiss() override;
  void didCaptureFace(std::string media, platform::ImagePtr image) override;
  void didFailCapture(ArdenlumeError error) override;

 protected:
  [[nodiscard]] std::shared_ptr<platform::ViewController> loaderPresenter() override { return shared_from_this(); }
  [[nodiscard]] std::shared_ptr<platform::ViewController> loadingAlertPresenter() override {
    return shared_from_this();
  }

 private:
  template <typename Screen>
  void showCaptureScreen();
  void verifyWebService();
  void getHMACKey();
  void sendMatchRequest(const std::string& selfie, const platform::ImagePtr& referenceFace,
                        const std::string& userID, const std::string& key);
  void failMatching(const ArdenlumeError& error);
  [[nodiscard]] std::weak_ptr<OrvMatcherController> weakSelf();
};

}  // namespace ardenlume
