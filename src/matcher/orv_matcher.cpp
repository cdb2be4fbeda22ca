/*
 * Starts and stops the face-matching flow on a presenter's screen and turns its outcome into calls
 * to the host's delegate. The service is built once, with the matcher; startScan checks the
 * environment and that service, then gives a new flow controller its document result and delegate
 * before presenting it. The flow reports back through FlowDelegate, and each report leaves as a
 * FinalResult with the document results beside it. Failures found before the flow is shown take
 * reportFailure instead and carry no document results.
 */
#include "ardenlume/orv_matcher.hpp"

#include "extensions/image_helpers.hpp"
#include "matcher/orv_matcher_controller.hpp"
#include "network/api_service.hpp"

namespace ardenlume {

// The flow's reports reach the matcher through this; a released matcher
// hears nothing.
class OrvMatcher::FlowDelegate final : public OrvMatcherControllerDelegate {
 public:
  explicit FlowDelegate(std::weak_ptr<OrvMatcher> owner) : owner_(std::move(owner)) {}
  void didFinishMatching(std::shared_ptr<BiometricResult> result) override {
    if (auto owner = owner_.lock()) owner->didFinishMatching(std::move(result));
  }
  void didFailMatching(ArdenlumeError error) override {
    if (auto owner = owner_.lock()) owner->didFailMatching(error);
  }

 private:
  // Weak because the matcher owns this object through flowDelegate_; a strong pointer back would
  // form a cycle and neither would be freed.
  std::weak_ptr<OrvMatcher> owner_;
};

std::shared_ptr<OrvMatcher> OrvMatcher::make(std::weak_ptr<platform::ViewController> presenter,
                                             OrvMatcherConfiguration configuration,
                                             std::shared_ptr<platform::Environment> environment) {
  if (!environment) environment = platform::makeDefaultEnvironment();
  std::shared_ptr<OrvMatcher> matcher(
      new OrvMatcher(std::move(presenter), std::move(configuration), std::move(environment)));
  // Set after construction because the weak pointer to the matcher can only be taken once a
  // shared_ptr owns it.
  matcher->flowDelegate_ = std::make_shared<FlowDelegate>(matcher);
  return matcher;
}

OrvMatcher::OrvMatcher(std::weak_ptr<platform::ViewController> presenter, OrvMatcherConfiguration configuration,
                       std::shared_ptr<platform::Environment> environment)
    : presenter_(std::move(presenter)), configuration_(std::move(configuration)), environment_(std::move(environment)) {
  auto service = APIService::make(configuration_, *environment_);
  // A failure is kept as a null apiService_ and reported by startScan, so construction itself does
  // not fail.
  if (service.isSuccess()) apiService_ = std::make_shared<const APIService>(std::move(service).value());
}

OrvMatcher::~OrvMatcher() = default;

void OrvMatcher::startScan(Completion completion) {
  using Member = platform::EnvironmentMember;
  // Checked before the service, so a missing HTTP client is reported by this check and not as an
  // invalid address.
  if (auto ready = platform::requireMembers(
          environment_, {Member::dispatcher, Member::files, Member::http, Member::ui, Member::camera});
      !ready.ok()) {
    reportFailure(ready.error());
    return;
  }
  if (!apiService_) {
    reportFailure(ArdenlumeError::initializationFailed(InitializationFailureReason::invalidServiceURL(configuration_.url)));
    return;
  }
  auto controller = std::make_shared<OrvMatcherController>(environment_, configuration_, *apiService_);
  controller->matcherDelegate = flowDelegate_;
  // The electronic result wins when both are set. With neither, documentResult stays null and the
  // flow fails with noDocumentResult once it appears.
  if (electronicResult_) {
    controller->documentResult = electronicResult_;
  } else {
    controller->documentResult = opticalResult_;
  }
  controller->modalPresentationStyle = platform::ModalPresentationStyle::overFullScreen;
  if (auto presenter = presenter_.lock()) presenter->present(controller, true, std::move(completion));
}

void OrvMatcher::stopScan(Completion completion) {
  if (auto presenter = presenter_.lock()) presenter->dismiss(true, std::move(completion));
}

void OrvMatcher::matchImage(const platform::ImagePtr& first, const platform::ImagePtr& second) {
  if (!environment_->faceDetector) return;
  auto& detector = *environment_->faceDetector;
  auto firstFace = cropFace(first, detector);
  (void)platform::jpegBase64(compressedToMegabytes(firstFace ? firstFace : first, 1));
  (void)cropFace(second, detector);
}

void OrvMatcher::reportFailure(const ArdenlumeError& error) {
  auto target = delegate_.lock();
  if (!target) return;
  target->matcher(*this, std::make_shared<FinalResult>(error), nullptr,
                  nullptr, nullptr);
}

void OrvMatcher::didFinishMatching(std::shared_ptr<BiometricResult> result) {
  auto target = delegate_.lock();
  if (!target) return;
  // Success here means that the server answered the match request; what it decided is handed over
  // in the biometric result.
  target->matcher(*this, std::make_shared<FinalResult>(ArdenlumeError::success(SuccessService::biometricMatch)),
                  opticalResult_, electronicResult_, std::move(result));
}

void OrvMatcher::didFailMatching(const ArdenlumeError& error) {
  auto target = delegate_.lock();
  if (!target) return;
  target->matcher(*this, std::make_shared<FinalResult>(error),
                  opticalResult_, electronicResult_, nullptr);
}

}  // namespace ardenlume
