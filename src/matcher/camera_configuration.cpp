/*
 * Builds the capture session, shows its preview, records clips and hands on photo results.
 * prepare() fills a separate Setup on a serial queue and posts it to the main run loop, where the
 * members take it over unless a later prepare() has begun. displayPreview() and startRecording()
 * need a running session, so they belong after prepare()'s completion. Photos and clips come back
 * through the two delegate methods, which pass them to the stored completion blocks.
 */
#include "matcher/camera_configuration.hpp"

#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/files.hpp"

namespace ardenlume {

// The number is the enumerator's position in CameraControllerError, so reordering that enum
// changes the text: noCamerasAvailable gives "error 4.", unknown gives "error 5.".
std::string CameraFailure::localizedDescription() const {
  if (!kind) return platformText;
  return "The operation couldn't be completed. (ardenlume.CameraConfiguration.CameraControllerError error " +
         std::to_string(static_cast<int>(*kind)) + ".)";
}

// What one set-up builds on its queue; handed to the main run loop whole.
struct CameraConfiguration::Setup {
  std::shared_ptr<platform::CameraSession> session;
  std::shared_ptr<platform::CameraDevice> frontCamera;
  std::shared_ptr<platform::DeviceInput> input;
  std::shared_ptr<platform::PhotoOutput> photoOutput;
  std::shared_ptr<platform::MovieFileOutput> videoOutput;
  std::optional<CameraPosition> position;
  std::optional<OutputType> outputType;
  // Set by the first step that fails; empty when the set-up ran to its end.
  std::optional<CameraFailure> failure;
};

CameraConfiguration::CameraConfiguration(std::shared_ptr<platform::Environment> environment)
    : environment_(std::move(environment)) {}

// Being static, it works on `setup` and `environment` alone and can run on the queue without
// touching the object's members. It returns at the first failure and leaves in `setup` whatever
// was built up to then.
void CameraConfiguration::runSetup(Setup& setup, const platform::Environment& environment) {
  if (!environment.camera) {
    setup.failure = cameraFailure(CameraControllerError::noCamerasAvailable);
    return;
  }
  setup.session = environment.camera->makeSession();
  setup.session->setSessionPreset(platform::SessionPreset::hd1920x1080);

  for (const auto& device : environment.camera->devices()) {
    // The last front wide-angle camera found, as the device lists them.
    if (device->deviceType() == platform::CameraDeviceType::builtInWideAngleCamera &&
        device->position() == platform::CameraPosition::front) {
      setup.frontCamera = device;
    }
  }
  if (!setup.frontCamera) {
    setup.failure = cameraFailure(CameraControllerError::noCamerasAvailable);
    return;
  }

  // A denied or restricted status ends the set-up here. With any other status it goes on to make
  // the input, and an error from that step is reported in the platform's words.
  const auto access = environment.camera->authorizationStatus();
  if (access == platform::CameraAuthorizationStatus::denied ||
      access == platform::CameraAuthorizationStatus::restricted) {
    setup.failure = CameraFailure{std::nullopt, "The user has denied this app permission to use the camera."};
    return;
  }
  auto made = platform::DeviceInput::make(setup.frontCamera);
  if (!made.ok()) {
    setup.failure = CameraFailure{std::nullopt, made.error()};
    return;
  }
  setup.input = *made;
  if (!setup.session->canAddInput(setup.input)) {
    setup.failure = cameraFailure(CameraControllerError::inputsAreInvalid);
    return;
  }
  setup.session->addInput(setup.input);
  setup.position = CameraPosition::front;

  setup.photoOutput = std::make_shared<platform::PhotoOutput>();
  // If the session cannot take this output, it is not added, but the set-up goes on and records no
  // failure. The movie output below is treated the same way.
  if (setup.session->canAddOutput(setup.photoOutput)) setup.session->addOutput(setup.photoOutput);
  setup.outputType = OutputType::photo;
  setup.session->startRunning();

  setup.videoOutput = std::make_shared<platform::MovieFileOutput>(environment.movieEncoder, environment.dispatcher);
  if (setup.session->canAddOutput(setup.videoOutput)) setup.session->addOutput(setup.videoOutput);
}

// The generation number settles which of several calls wins. If a second call comes before the
// first has delivered, the first carries 1 while generation_ is 2, so its session is stopped
// instead of adopted.
void CameraConfiguration::prepare(std::function<void(std::optional<CameraFailure>)> completion) {
  const std::uint64_t generation = ++generation_;
  auto previous = captureSession;
  auto environment = environment_;
  // A weak reference lets the object go away during a set-up. The environment is held strongly
  // because the queued work uses it either way.
  std::weak_ptr<CameraConfiguration> weakSelf = weak_from_this();
  auto queue = environment->dispatcher->makeSerialQueue("setup");
  queue->async([weakSelf, environment, previous, generation, completion = std::move(completion)]() mutable {
    // One camera session at a time: the earlier one ends before this starts.
    if (previous) previous->stopRunning();
    auto setup = std::make_shared<Setup>();
    runSetup(*setup, *environment);
    environment->dispatcher->post([weakSelf, setup, generation, completion = std::move(completion)] {
      auto self = weakSelf.lock();
      if (self && generation == self->generation_) {
        // Each part replaces its member only if the set-up got that far; after an early failure
        // the remaining members keep their earlier values.
        if (setup->session) self->captureSession = setup->session;
        if (setup->frontCamera) self->frontCamera = setup->frontCamera;
        if (setup->input) self->frontCameraInput = setup->input;
        if (setup->position) self->currentCameraPosition = setup->position;
        if (setup->photoOutput) self->photoOutput = setup->photoOutput;
        if (setup->outputType) self->outputType = *setup->outputType;
        if (setup->videoOutput) self->videoOutput = setup->videoOutput;
      } else if (setup->session) {
        setup->session->stopRunning();  // overtaken by a later prepare, or nobody wants it
      }
      // This runs for an overtaken set-up too, or when the object is gone, so an empty failure
      // alone does not prove that the members hold this session.
      if (completion) completion(setup->failure);
    });
  });
}

// Without a running session nothing is created or changed. With a null view the layer is still
// made and kept in previewLayer, but it is not inserted anywhere.
std::optional<CameraFailure> CameraConfiguration::displayPreview(const std::shared_ptr<platform::View>& view) {
  if (!isSessionRunning()) return cameraFailure(CameraControllerError::captureSessionIsMissing);
  previewLayer = std::make_shared<platform::PreviewLayer>();
  previewLayer->setSession(captureSession);
  previewLayer->setVideoGravity(platform::VideoGravity::resizeAspectFill);
  if (auto connection = previewLayer->connection()) {
    connection->setVideoOrientation(platform::VideoOrientation::portrait);
  }
  if (view) {
    view->layer()->insertSublayer(previewLayer, 0);
    // The origin is zero because a sublayer is placed in its parent layer's own coordinates. The
    // size is the view's at the time of this call.
    previewLayer->frame = {0, 0, view->frame().width, view->frame().height};
  }
  return std::nullopt;
}

std::filesystem::path CameraConfiguration::recordingFile() const {
  return environment_->files->documentsDirectory() / kRecordingFileName;
}

// Without a session or movie output the completion runs before this method returns, with neither
// file nor failure, so callers must treat a missing file as the sign that nothing was recorded.
void CameraConfiguration::startRecording(RecordingCompletion completion) {
  if (!isSessionRunning() || !videoOutput) {
    if (completion) completion(std::nullopt, std::nullopt);
    return;
  }
  const auto file = recordingFile();
  // Every recording uses the same path, so the clip left by an earlier one has to go first.
  environment_->files->removeFile(file);  // a failed removal shows when recording
  videoOutput->startRecording(file, weak_from_this());
  // Ties the timer to this recording. If recording 1 is stopped early and recording 2 starts
  // within the second, a timer carrying 1 no longer matches and cannot cut the new one short.
  const std::uint64_t generation = ++recordingGeneration_;
  std::weak_ptr<CameraConfiguration> weakSelf = weak_from_this();
  recordingStop_ = environment_->dispatcher->postAfter(kRecordingSeconds, [weakSelf, generation] {
    auto self = weakSelf.lock();
    // Only the recording this timer was set for.
    if (self && self->videoOutput && generation == self->recordingGeneration_) self->videoOutput->stopRecording();
  });
  // didFinishRecording finds this block only if the output answers after this assignment, not from
  // within startRecording.
  videoRecordCompletionBlock = std::move(completion);
}

// Reaches only the session already adopted; one still being prepared on the queue is not affected.
void CameraConfiguration::stopSession() {
  if (captureSession) captureSession->stopRunning();
}

// An error takes precedence over any data, and missing or undecodable data is reported as
// `unknown`. The completion block stays set afterwards, so it also serves later photos until it is
// replaced.
void CameraConfiguration::didFinishProcessingPhoto(const platform::CapturedPhoto& photo,
                                                   const std::optional<std::string>& error) {
  if (!photoCaptureCompletionBlock) return;
  if (error) {
    photoCaptureCompletionBlock(nullptr, CameraFailure{std::nullopt, *error});
    return;
  }
  if (photo.fileData) {
    if (auto image = platform::Image::fromJpeg(*photo.fileData)) {
      // Rebuilds the image with the same pixels, size and scale, but with the orientation that
      // came with the capture.
      auto oriented = std::make_shared<const platform::Image>(image->width(), image->height(), image->channels(),
                                                              image->pixels(), photo.orientation, image->scale());
      photoCaptureCompletionBlock(std::move(oriented), std::nullopt);
      return;
    }
  }
  photoCaptureCompletionBlock(nullptr, cameraFailure(CameraControllerError::unknown));
}

void CameraConfiguration::didFinishRecording(const std::filesystem::path& file,
                                             const std::optional<std::string>& error) {
  // Empties the member before calling, so a repeated finish is ignored and the completion can
  // start another recording without its new block being wiped.
  auto completion = std::exchange(videoRecordCompletionBlock, nullptr);
  if (!completion) return;
  if (error) {
    completion(std::nullopt, CameraFailure{std::nullopt, *error});
  } else {
    completion(file, std::nullopt);
  }
}

}  // namespace ardenlume
