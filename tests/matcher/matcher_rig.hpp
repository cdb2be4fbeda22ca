/*
 * Wires a complete matching flow to scripted parts so that a test can drive it with a few calls.
 * The constructor puts those parts into the environment, and start() builds the matcher from it
 * and presents the flow. A capture is sent only once handshake() has supplied the key, and the
 * reports collect in the delegate recorder in the order they came. Configuration changes take
 * effect only when made before start().
 */
#pragma once
// A face-matching flow on the virtual clock: a host screen, a scripted front
// camera, face detector, recorder and compressor, and the server's requests
// answered by the test.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/orv_matcher.hpp"
#include "matcher/face_photo_capture_controller.hpp"
#include "matcher/face_video_capture_controller.hpp"
#include "matcher/orv_matcher_controller.hpp"
#include "platform/headless_user_interface.hpp"
#include "support/scripted_camera.hpp"
#include "support/scripted_http_client.hpp"
#include "support/scripted_recognition.hpp"
#include "support/scripted_video.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::testing {

struct MatcherCall {
  std::int64_t code = 0;
  std::optional<std::string> message;
  std::shared_ptr<OpticalResult> optical;
  std::shared_ptr<ElectronicResult> electronic;
  std::shared_ptr<BiometricResult> biometric;
};

// Flattens each report into plain values for the checks. The final result is read without a test
// for null, so each report must bring one. A call of the other callback fails the test.
struct MatcherDelegateRecorder final : ArdenlumeDelegate {
  void scanner(ScannerType&, std::shared_ptr<FinalResult>, std::shared_ptr<OpticalResult>,
               std::shared_ptr<ElectronicResult>, std::shared_ptr<ForgeryResults>,
               std::shared_ptr<BarcodeData>) override {
    ADD_FAILURE() << "the matcher reports through matcher(...)";
  }
  void matcher(ScannerType&, std::shared_ptr<FinalResult> result, std::shared_ptr<OpticalResult> optical,
               std::shared_ptr<ElectronicResult> electronic, std::shared_ptr<BiometricResult> biometric) override {
    calls.push_back({result->errorCode, result->message, std::move(optical), std::move(electronic),
                     std::move(biometric)});
  }
  std::vector<MatcherCall> calls;
};

struct MatcherRig {
  MatcherRig() {
    // These settings outlive the rig, so the earlier values are kept for the destructor. A rig
    // made inside a fixture's test saves and restores the fixture's false values, and the
    // fixture's own rig brings back the original ones last. With guidelines on, the camera would
    // wait for an OK.
    settingsGuidelines = ArdenlumeConfiguration().showGuidelines;
    settingsLogo = ArdenlumeConfiguration().showLogo;
    ArdenlumeConfiguration().showGuidelines = false;
    ArdenlumeConfiguration().showLogo = false;
    t.env->camera = cameras;
    t.env->faceDetector = faces;
    t.env->movieEncoder = encoder;
    t.env->videoCompressor = compressor;
    t.env->http = http;
    front->setStill(solidImage(1000, 800, 90));
    front->scriptFrames(0.1, 0.1, 40, solidImage(640, 480, 60));
    // On the 1000 by 800 still this face gives a crop of 320 by 312.
    faces->faces = {Rect{300, 280, 200, 200}};
    t.ui->setRootViewController(host);
  }
  ~MatcherRig() {
    ArdenlumeConfiguration().showGuidelines = settingsGuidelines;
    ArdenlumeConfiguration().showLogo = settingsLogo;
  }

  std::shared_ptr<OpticalResult> reference(std::optional<std::string> uniqueID = "USER-7") {
    // Without an ID the result still has a face, which tests the case where only the identity
    // needed for enrolling is absent.
    auto result = uniqueID ? std::make_shared<OpticalResult>(*uniqueID, referenceFace) : std::make_shared<OpticalResult>();
    if (!uniqueID) result->faceImage = referenceFace;
    return result;
  }

  // Presents the flow and lets it settle.
  void start(std::shared_ptr<OpticalResult> optical, std::shared_ptr<ElectronicResult> electronic = nullptr) {
    matcher = OrvMatcher::make(host, configuration, t.env);
    // Delegate and results are set before startScan(), because a missing reference is reported as
    // soon as the screen appears.
    matcher->setDelegate(delegate);
    matcher->setOpticalResult(std::move(optical));
    matcher->setElectronicResult(std::move(electronic));
    matcher->startScan();
    t.loop->runUntilIdle();
  }
  // Answers the version check and the key exchange.
  void handshake() {
    // The order is fixed: the key is requested only after the version reply has been accepted.
    http->answer("/drsVersion", "Document Reader WS Version 5.1");
    http->answer("/GetKey", R"({"Status":"true","Key":"flow-key"})");
  }

  // Null when the host presents nothing or another kind of screen.
  [[nodiscard]] std::shared_ptr<OrvMatcherController> controller() const {
    return std::dynamic_pointer_cast<OrvMatcherController>(host->presentedViewController());
  }
  // Also null when the top screen has another type. capturePhoto() and recordVideo() use the
  // result unchecked, so the configured media type has to fit the call.
  template <typename Screen>
  [[nodiscard]] std::shared_ptr<Screen> screen() const {
    auto flow = controller();
    return flow ? std::dynamic_pointer_cast<Screen>(flow->topViewController()) : nullptr;
  }
  // A photo tap (after the camera is ready); the capture reaches the flow.
  void capturePhoto() {
    screen<FacePhotoCaptureController>()->cameraButton->tap();
    t.loop->runUntilIdle();
  }
  // A recording of `bytes` that runs its full second.
  void recordVideo(std::uintmax_t bytes) {
    encoder->fileSize = bytes;
    screen<FaceVideoCaptureController>()->cameraButton->tap();
    // Reaches the end of the clip; running the loop until idle then covers the size check and the
    // sending or the start of compression.
    t.loop->advance(1.0);
    t.loop->runUntilIdle();
  }
  [[nodiscard]] std::size_t matchRequestCount() const {
    std::size_t n = 0;
    // rfind() at position 0 tests for a prefix. Handshake requests are left out, while answered
    // match requests still count.
    for (const auto& r : http->requests()) n += r.path.rfind("/Match", 0) == 0 ? 1 : 0;
    return n;
  }
  [[nodiscard]] bool loadingAlertShown() const {
    auto flow = controller();
    // The flow may hold an alert that is no longer on screen, so having a presenter is what
    // decides.
    return flow && flow->loadingAlert && flow->loadingAlert->presentingViewController() != nullptr;
  }

  // Members are initialised in the order of declaration. The environment comes first because
  // cameras, compressor, client and host take its loop or environment, and the front camera needs
  // the camera system.
  TestEnvironment t;
  std::shared_ptr<ScriptedCameraSystem> cameras = std::make_shared<ScriptedCameraSystem>(t.loop);
  std::shared_ptr<ScriptedCameraDevice> front =
      cameras->addDevice(platform::CameraDeviceType::builtInWideAngleCamera, platform::CameraPosition::front);
  std::shared_ptr<ScriptedFaceDetector> faces = std::make_shared<ScriptedFaceDetector>();
  std::shared_ptr<ScriptedMovieEncoder> encoder = std::make_shared<ScriptedMovieEncoder>();
  std::shared_ptr<ScriptedVideoCompressor> compressor = std::make_shared<ScriptedVideoCompressor>(t.loop);
  std::shared_ptr<ScriptedHttpClient> http = std::make_shared<ScriptedHttpClient>(t.loop);
  std::shared_ptr<platform::ViewController> host = std::make_shared<platform::ViewController>(t.env);
  std::shared_ptr<MatcherDelegateRecorder> delegate = std::make_shared<MatcherDelegateRecorder>();
  platform::ImagePtr referenceFace = solidImage(300, 400, 200);
  OrvMatcherConfiguration configuration{URLRepresentable("https://drs.example.test"), "client-A", "Selfie check"};
  // Empty until start(). Resetting it lets a test release the matcher before the rig goes.
  std::shared_ptr<OrvMatcher> matcher;
  bool settingsGuidelines = true;
  bool settingsLogo = false;
};

}  // namespace ardenlume::testing
