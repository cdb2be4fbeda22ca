#pragma once
// The MRZ camera's view: the back camera's picture (aspect fill, turned to
// portrait) under the cut-out overlay. It owns the capture session and
// forwards every frame, on its processing queue, to its delegate.
//
// Queues: session set-up and start on `sessionQueue`; frames on
// `videoProcessQueue`; everything else, failure reports included, on the main
// queue. The cut-out's place in a frame is published by the main queue as one
// immutable snapshot that frames read.

#include <atomic>
#include <memory>
#include <optional>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/view.hpp"
#include "capture/pellix_cutout_view.hpp"

namespace ardenlume {

class PellixMRZScannerView;

class PellixMRZScannerViewDelegate {
 public:
  virtual ~PellixMRZScannerViewDelegate() = default;
  // A camera frame, on the view's processing queue.
  virtual void didOutputSampleBuffer(PellixMRZScannerView& view, const platform::VideoFrame& frame) = 0;
  // The camera cannot be used; on the main queue.
  virtual void didFailWithError(PellixMRZScannerView& view) = 0;
};

class PellixMRZScannerView final : public platform::View, public platform::VideoDataOutputDelegate {
 public:
  // Creates the view and starts setting up its session on the session queue.
  [[nodiscard]] static std::shared_ptr<PellixMRZScannerView> make(std::shared_ptr<platform::Environment> environment,
                                                                  Rect frame);
  ~PellixMRZScannerView() override;

  const std::shared_ptr<platform::CameraSession> captureSession;
  const std::shared_ptr<platform::VideoDataOutput> videoDataOutput = std::make_shared<platform::VideoDataOutput>();
  const std::shared_ptr<platform::PreviewLayer> videoPreviewLayer = std::make_shared<platform::PreviewLayer>();
  const std::shared_ptr<PellixCutoutView> cutoutView = std::make_shared<PellixCutoutView>();
  std::weak_ptr<PellixMRZScannerViewDelegate> delegate;

  // Main queue.
  [[nodiscard]] bool isScanning() const { return isScanning_; }
  [[nodiscard]] bool isScanningPaused() const { return isScanningPaused_; }
  // Starts the camera once its set-up is done; a session without a camera
  // input reports the failure instead.
  void startScanning();
  // Stops the session on the calling thread.
  void stopSession();

  // Where the cut-out lies in a frame (pixels); nothing before the overlay
  // has drawn. Any thread.
  [[nodiscard]] std::optional<Rect> cutoutRect(const platform::Image& frame) const;

  [[nodiscard]] const std::shared_ptr<platform::SerialQueue>& videoProcessQueue() const { return videoProcessQueue_; }
  [[nodiscard]] const std::shared_ptr<platform::SerialQueue>& sessionQueue() const { return sessionQueue_; }

  void layoutSubviews() override;
  void didOutputFrame(const platform::VideoFrame& frame) override;

  // Use make().
  PellixMRZScannerView(std::shared_ptr<platform::Environment> environment, Rect frame);

 private:
  struct CutoutSnapshot {
    Rect outputRect;   // normalised, sensor orientation
    int quarterTurns;  // of the delivered frames from the sensor
  };

  void prepareScannerView();
  void addCutoutView();
  void setupCaptureSession();
  bool addVideoOutput();
  void fitPreviewLayer();
  void publishCutout();
  void reportFailure();
  void appDidEnterBackground();
  void appWillEnterForeground();
  [[nodiscard]] std::weak_ptr<PellixMRZScannerView> weakSelf();

  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<platform::SerialQueue> videoProcessQueue_;
  std::shared_ptr<platform::SerialQueue> sessionQueue_;
  platform::ObservationPtr observer_;  // the running state, set on the session queue
  platform::ObservationPtr backgroundObserver_;
  platform::ObservationPtr foregroundObserver_;
  bool isScanning_ = false;
  bool isScanningPaused_ = false;
  std::atomic<std::shared_ptr<const CutoutSnapshot>> cutout_;
};

}  // namespace ardenlume
