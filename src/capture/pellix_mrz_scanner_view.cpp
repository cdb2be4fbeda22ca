#include "capture/pellix_mrz_scanner_view.hpp"

#include "capture/device_model.hpp"
#include "capture/mrz_cutout_geometry.hpp"

namespace ardenlume {

using platform::CameraNotification;
using platform::VideoOrientation;

std::shared_ptr<PellixMRZScannerView> PellixMRZScannerView::make(std::shared_ptr<platform::Environment> environment,
                                                                 Rect frame) {
  auto view = std::make_shared<PellixMRZScannerView>(std::move(environment), frame);
  view->prepareScannerView();
  return view;
}

PellixMRZScannerView::PellixMRZScannerView(std::shared_ptr<platform::Environment> environment, Rect frame)
    : platform::View(frame),
      captureSession(environment->camera ? environment->camera->makeSession() : nullptr),
      environment_(std::move(environment)),
      videoProcessQueue_(environment_->dispatcher->makeSerialQueue("com.tavinest.videoProcessQueue")),
      sessionQueue_(environment_->dispatcher->makeSerialQueue("com.tavinest.cameraSession")) {}

PellixMRZScannerView::~PellixMRZScannerView() {
  backgroundObserver_.reset();
  foregroundObserver_.reset();
}

std::weak_ptr<PellixMRZScannerView> PellixMRZScannerView::weakSelf() {
  return std::static_pointer_cast<PellixMRZScannerView>(shared_from_this());
}

void PellixMRZScannerView::prepareScannerView() {
  backgroundColor = platform::Color::black();
  addCutoutView();
  sessionQueue_->async([weak = weakSelf()] {
    if (auto self = weak.lock()) self->setupCaptureSession();
  });
  if (environment_->camera) {
    auto& center = *environment_->camera->notifications();
    backgroundObserver_ = center.addObserver(CameraNotification::applicationDidEnterBackground, nullptr,
                                             [weak = weakSelf()] {
                                               if (auto self = weak.lock()) self->appDidEnterBackground();
                                             });
    foregroundObserver_ = center.addObserver(CameraNotification::applicationWillEnterForeground, nullptr,
                                             [weak = weakSelf()] {
                                               if (auto self = weak.lock()) self->appWillEnterForeground();
                                             });
  }
}

void PellixMRZScannerView::addCutoutView() {
  cutoutView->translatesAutoresizingMaskIntoConstraints = false;
  addSubview(cutoutView);
  platform::activateConstraints({
      cutoutView->topAnchor().constraint(topAnchor()),
      cutoutView->bottomAnchor().constraint(bottomAnchor()),
      cutoutView->leadingAnchor().constraint(leadingAnchor()),
      cutoutView->trailingAnchor().constraint(trailingAnchor()),
  });
  cutoutView->setFrame(bounds());
}

void PellixMRZScannerView::setupCaptureSession() {
  if (!captureSession) return reportFailure();
  captureSession->setSessionPreset(platform::SessionPreset::hd1920x1080);
  auto device = backCameraDevice(*environment_->camera, environment_->device.modelIdentifier);
  if (!device) return reportFailure();
  std::string error;
  auto input = platform::DeviceInput::make(device, error);
  if (!input) return reportFailure();
  observer_ = captureSession->observeRunning([weak = weakSelf(), dispatcher = environment_->dispatcher](bool running) {
    dispatcher->post([weak, running] {
      if (auto self = weak.lock()) self->isScanning_ = running;
    });
  });
  if (!captureSession->canAddInput(input)) return reportFailure();
  captureSession->addInput(input);
  if (!addVideoOutput()) return;
  environment_->dispatcher->post([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    self->videoPreviewLayer->setSession(self->captureSession);
    self->videoPreviewLayer->setVideoGravity(platform::VideoGravity::resizeAspectFill);
    self->layer()->insertSublayer(self->videoPreviewLayer, 0);
    self->fitPreviewLayer();
  });
}

bool PellixMRZScannerView::addVideoOutput() {
  if (!captureSession->canAddOutput(videoDataOutput)) {
    reportFailure();
    return false;
  }
  captureSession->addOutput(videoDataOutput);
  videoDataOutput->setSampleBufferDelegate(
      std::static_pointer_cast<PellixMRZScannerView>(shared_from_this()), videoProcessQueue_);
  videoDataOutput->setAlwaysDiscardsLateVideoFrames(true);
  videoDataOutput->setPixelFormat(platform::PixelFormat::bgra32);
  if (auto connection = videoDataOutput->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
  return true;
}

void PellixMRZScannerView::layoutSubviews() {
  cutoutView->setFrame(bounds());
  cutoutView->layoutIfNeeded();
  cutoutView->displayIfNeeded();
  fitPreviewLayer();
}

void PellixMRZScannerView::fitPreviewLayer() {
  if (auto connection = videoDataOutput->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
  if (auto connection = videoPreviewLayer->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
  videoPreviewLayer->frame = bounds();
  publishCutout();
}

void PellixMRZScannerView::publishCutout() {
  const auto& onScreen = cutoutView->cutoutRect();
  auto connection = videoDataOutput->connection();
  if (!onScreen || !connection || !videoPreviewLayer->session()) {
    cutout_.store(nullptr);
    return;
  }
  const int turns = platform::quarterTurnsBetween(captureSession->sensorOrientation(), connection->videoOrientation());
  cutout_.store(std::make_shared<const CutoutSnapshot>(
      CutoutSnapshot{videoPreviewLayer->metadataOutputRect(*onScreen), turns}));
}

std::optional<Rect> PellixMRZScannerView::cutoutRect(const platform::Image& frame) const {
  auto snapshot = cutout_.load();
  if (!snapshot) return std::nullopt;
  return cutoutRectInFrame(snapshot->outputRect,
                           {static_cast<double>(frame.width()), static_cast<double>(frame.height())},
                           snapshot->quarterTurns);
}

void PellixMRZScannerView::startScanning() {
  // Checked on the session queue, so a set-up still under way is waited for.
  sessionQueue_->async([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    if (!self->captureSession || self->captureSession->inputs().empty()) return self->reportFailure();
    self->captureSession->startRunning();
    self->environment_->dispatcher->post([weak] {
      if (auto view = weak.lock()) view->fitPreviewLayer();
    });
  });
}

void PellixMRZScannerView::stopSession() {
  if (captureSession) captureSession->stopRunning();
}

void PellixMRZScannerView::didOutputFrame(const platform::VideoFrame& frame) {
  if (auto target = delegate.lock()) target->didOutputSampleBuffer(*this, frame);
}

void PellixMRZScannerView::reportFailure() {
  environment_->dispatcher->post([weak = weakSelf()] {
    auto self = weak.lock();
    if (!self) return;
    if (auto target = self->delegate.lock()) target->didFailWithError(*self);
  });
}

void PellixMRZScannerView::appDidEnterBackground() {
  if (!isScanning_) return;
  isScanningPaused_ = true;
  stopSession();
}

void PellixMRZScannerView::appWillEnterForeground() {
  if (!isScanningPaused_) return;
  isScanningPaused_ = false;
  startScanning();
}

}  // namespace ardenlume
