/*
 * Camera frames go straight to the delegate, while the cut-out's position takes a path of its own:
 * publishCutout converts the overlay's rectangle to output coordinates and stores it with the
 * frame's rotation, and cutoutRect later scales it to a given frame's pixels. Swapping one atomic
 * pointer keeps the rectangle and the rotation a matching pair for readers on another queue.
 */
#include "capture/pellix_mrz_scanner_view.hpp"

#include "capture/mrz_cutout_geometry.hpp"

namespace ardenlume {

using platform::VideoOrientation;

std::shared_ptr<PellixMRZScannerView> PellixMRZScannerView::make(std::shared_ptr<platform::Environment> environment,
                                                                 Rect frame) {
  auto view = std::make_shared<PellixMRZScannerView>(std::move(environment), frame);
  // Setup must wait until a shared_ptr owns the view: configureOutput calls shared_from_this,
  // which throws when nothing owns the object yet, as in the constructor.
  view->setupView();
  return view;
}

// The base class is initialised first and receives the output created here, so videoDataOutput can
// fetch it back and cast it to its concrete type.
PellixMRZScannerView::PellixMRZScannerView(std::shared_ptr<platform::Environment> environment, Rect frame)
    : CameraSessionView(std::move(environment), frame, std::make_shared<platform::VideoDataOutput>()),
      videoDataOutput(std::static_pointer_cast<platform::VideoDataOutput>(output())) {}

void PellixMRZScannerView::configureOutput() {
  videoDataOutput->setSampleBufferDelegate(
      std::static_pointer_cast<PellixMRZScannerView>(shared_from_this()), videoProcessQueue());
  videoDataOutput->setAlwaysDiscardsLateVideoFrames(true);
  videoDataOutput->setPixelFormat(platform::PixelFormat::bgra32);
  if (auto connection = videoDataOutput->connection()) connection->setVideoOrientation(VideoOrientation::portrait);
}

void PellixMRZScannerView::updateOrientation() {
  CameraSessionView::updateOrientation();
  // Published after the base class's update, because the snapshot depends on the connection's
  // orientation.
  publishCutout();
}

void PellixMRZScannerView::publishCutout() {
  const auto& onScreen = cutoutView->cutoutRect();
  auto connection = videoDataOutput->connection();
  if (!onScreen || !connection || !videoPreviewLayer->session()) {
    // Clears any earlier snapshot, so frames get no cut-out rather than an outdated one.
    cutout_.store(nullptr);
    return;
  }
  const int turns = platform::quarterTurnsBetween(captureSession->sensorOrientation(), connection->videoOrientation());
  cutout_.store(std::make_shared<const CutoutSnapshot>(
      CutoutSnapshot{videoPreviewLayer->metadataOutputRect(*onScreen), turns}));
}

std::optional<Rect> PellixMRZScannerView::cutoutRect(const platform::Image& frame) const {
  // Loaded once into a local pointer, which keeps this snapshot alive and unchanged even if a new
  // one is published during the calculation.
  auto snapshot = cutout_.load();
  if (!snapshot) return std::nullopt;
  return cutoutRectInFrame(snapshot->outputRect,
                           {static_cast<double>(frame.width()), static_cast<double>(frame.height())},
                           snapshot->quarterTurns);
}

void PellixMRZScannerView::didOutputFrame(const platform::VideoFrame& frame) {
  if (auto target = delegate.lock()) target->didOutputSampleBuffer(*this, frame);
}

void PellixMRZScannerView::didFail() {
  if (auto target = delegate.lock()) target->didFailWithError(*this);
}

}  // namespace ardenlume
