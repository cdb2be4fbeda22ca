/*
 * Runs a face match from the first screen to the server's answer. viewDidLoad shows the photo or
 * video screen; viewDidAppear then checks the service and fetches the signing key while that
 * screen is up. A capture arrives in didCaptureFace, which gathers the selfie, the reference face
 * and the user ID and passes them to sendMatchRequest; the reply returns through handleMatchResult
 * to the delegate. The handshake and the capture meet only in hmacKey, so a capture made before
 * the key arrives is refused.
 */
#include "matcher/orv_matcher_controller.hpp"

#include "extensions/image_helpers.hpp"
#include "extensions/instantiate.hpp"
#include "logging/log.hpp"
#include "matcher/face_photo_capture_controller.hpp"
#include "matcher/face_video_capture_controller.hpp"
#include "matcher/orv_matcher_storyboard.hpp"

namespace ardenlume {

// Each manager gets its own copy of the service, but the copies share one session and one table of
// open requests.
OrvMatcherController::OrvMatcherController(std::shared_ptr<platform::Environment> environment,
                                           OrvMatcherConfiguration matcherConfiguration,
                                           const APIService& apiService)
    : ArdenlumeNavigationController(std::move(environment)),
      initializationManager{std::make_shared<APIService>(apiService)},
      matcherManager{std::make_shared<APIService>(apiService)},
      configuration(std::move(matcherConfiguration)) {}

// Needs a shared_ptr that already owns the controller, so it cannot be called from the
// constructor; startScan creates the flow with make_shared.
std::weak_ptr<OrvMatcherController> OrvMatcherController::weakSelf() {
  return std::static_pointer_cast<OrvMatcherController>(shared_from_this());
}

void OrvMatcherController::viewDidLoad() {
  ArdenlumeNavigationController::viewDidLoad();
  if (configuration.mediaType == MatcherInputMediaType::photo) {
    showFacePhotoCapture();
  } else {
    showFaceVideoCapture();
  }
}

void OrvMatcherController::showFacePhotoCapture() { showCaptureScreen<FacePhotoCaptureController>(); }
void OrvMatcherController::showFaceVideoCapture() { showCaptureScreen<FaceVideoCaptureController>(); }

// The body is not in the header, so the template can only be instantiated in this file, where both
// of its uses are.
template <typename Screen>
void OrvMatcherController::showCaptureScreen() {
  auto screen = instantiate<Screen>(orvMatcherStoryboard(environment()));
  auto self = weakSelf().lock();
  screen->captureDelegate = self;
  screen->dismissDelegate = self;
  screen->title = configuration.scannerTitle;
  screen->showPopup = documentResult != nullptr;
  // Replaces the whole stack, so the selfie screen has nothing beneath it to go back to.
  setViewControllers({screen}, true);
}

void OrvMatcherController::viewDidAppear(bool animated) {
  ArdenlumeNavigationController::viewDidAppear(animated);
  if (!documentResult) {
    failMatching(ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult()));
    return;
  }
  // The screen can appear more than once; a service already verified is not asked again.
  if (isWSVerified) return;
  showLoader();
  Log::info("Verifying Document Reader status");
  verifyWebService();
}

void OrvMatcherController::verifyWebService() {
  // The matcher keeps its own copy of the service, so a request can outlive this controller; the
  // weak pointer lets a late reply be dropped.
  auto weak = weakSelf();
  initializationManager.apiService->verifyWebService([weak](ArdenlumeNetworkResult<bool> result) {
    auto self = weak.lock();
    if (!self) return;
    if (!result.isSuccess()) {
      self->hideLoader();
      Log::error("Document Reader failed to verify");
      self->failMatching(result.error());
      return;
    }
    // On success the loader stays up, because getHMACKey still has to run and hides it on either
    // outcome.
    Log::info("Document Reader webservice available");
    self->isWSVerified = true;
    Log::info("Getting HMAC Key");
    self->getHMACKey();
  });
}

void OrvMatcherController::getHMACKey() {
  auto weak = weakSelf();
  initializationManager.getHMACKey([weak](ArdenlumeNetworkResult<std::string> result) {
    auto self = weak.lock();
    if (!self) return;
    self->hideLoader();
    if (!result.isSuccess()) {
      Log::error("Getting HMAC key failed reason: " + result.error().localizedDescription());
      self->failMatching(result.error());
      return;
    }
    self->hmacKey = result.value();
    Log::verbose("HMAC Key recieved: ");  // the key itself never goes to the log
  });
}

// Reports the cancel through the failure path; taking the flow off the screen is left to the
// receiver, as with OrvMatcher::stopScan.
void OrvMatcherController::dismiss() { failMatching(ArdenlumeError::canceled()); }

void OrvMatcherController::didFailCapture(ArdenlumeError error) { failMatching(error); }

void OrvMatcherController::failMatching(const ArdenlumeError& error) {
  if (auto delegate = matcherDelegate.lock()) delegate->didFailMatching(error);
}

void OrvMatcherController::didCaptureFace(std::string media, platform::ImagePtr image) {
  capturedImage = image;
  showLoadingAlert(std::nullopt, Gif::face());
  // Refusals before a request leave nothing on screen to wait for.
  auto refuse = [this](const ArdenlumeError& error) {
    hideLoadingAlert();
    failMatching(error);
  };
  const auto noReference = ArdenlumeError::initializationFailed(InitializationFailureReason::noDocumentResult());
  if (!documentResult) return refuse(noReference);

  // In photo mode the media text is ignored and the image is required; in video mode the image may
  // be null.
  const bool photo = configuration.mediaType == MatcherInputMediaType::photo;
  std::string selfie;
  if (photo) {
    if (!image) return refuse(ArdenlumeError::cameraAccessFailed());
    // The whole photo goes to the server; the screen's face crop is not sent.
    selfie = platform::jpegBase64(compressedToMegabytes(image, 1)).value_or(std::string());
  } else {
    selfie = std::move(media);
  }

  const auto referenceFace = documentResult->faceImage;
  // handleMatchResult hides the alert and reports the failure, just as it does for a failed reply.
  if (!referenceFace) return handleMatchResult(ArdenlumeNetworkResult<OrvMatcherICAOResponse>::failure(noReference));
  // Stays empty without enrolment, where sendMatchRequest does not pass it on.
  std::string userID;
  if (configuration.isEnabledEnrolling) {
    auto uniqueID = documentResult->uniqueID();
    if (!uniqueID) return handleMatchResult(ArdenlumeNetworkResult<OrvMatcherICAOResponse>::failure(noReference));
    userID = *uniqueID;
  }
  // Nothing is sent unsigned: without the flow's key the service is not ready.
  if (!hmacKey) return refuse(ArdenlumeError::initializationFailed(InitializationFailureReason::webServiceNotAllowed()));
  sendMatchRequest(selfie, referenceFace, userID, *hmacKey);
}

void OrvMatcherController::sendMatchRequest(const std::string& selfie, const platform::ImagePtr& referenceFace,
                                            const std::string& userID, const std::string& key) {
  auto weak = weakSelf();
  auto completion = [weak](ArdenlumeNetworkResult<OrvMatcherICAOResponse> result) {
    if (auto self = weak.lock()) self->handleMatchResult(result);
  };
  const auto& service = *matcherManager.apiService;
  const auto& c = configuration;
  const bool photo = c.mediaType == MatcherInputMediaType::photo;
  // Liveness is passed only with video, and forced enrolment only with enrolment. For example,
  // video with enrolling on reaches the last branch, matchImageVideoEnroll, which takes both
  // flags.
  if (photo && !c.isEnabledEnrolling) {
    service.matchImageImage(selfie, referenceFace, c.isEnabledICAOCompliantCheck, key, completion);
  } else if (photo) {
    service.matchImageImageEnroll(selfie, referenceFace, c.isEnabledForceEnrolling, c.isEnabledICAOCompliantCheck,
                                  userID, key, completion);
  } else if (!c.isEnabledEnrolling) {
    service.matchImageVideo(selfie, referenceFace, c.isEnabledLivenessCheck, c.isEnabledICAOCompliantCheck, key,
                            completion);
  } else {
    service.matchImageVideoEnroll(selfie, referenceFace, c.isEnabledLivenessCheck, c.isEnabledForceEnrolling,
                                  c.isEnabledICAOCompliantCheck, userID, key, completion);
  }
}

void OrvMatcherController::handleMatchResult(const ArdenlumeNetworkResult<OrvMatcherICAOResponse>& result) {
  hideLoadingAlert();
  if (!result.isSuccess()) {
    failMatching(result.error());
    return;
  }
  auto biometric = result.value().biometricResult();
  // Fills in the captured image only when the reply brought none; after a video this may still
  // leave it null.
  if (!biometric->capturedImage) biometric->capturedImage = capturedImage;
  if (auto delegate = matcherDelegate.lock()) delegate->didFinishMatching(std::move(biometric));
}

}  // namespace ardenlume
