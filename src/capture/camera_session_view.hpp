#pragma once
// A camera screen's view: the back camera's picture (aspect fill, turned to
// portrait) under the cut-out overlay, with one capture output of the
// subclass's choosing. It sets its session up on its session queue when it
// is made, pauses in the background and resumes in the foreground.
//
// Queues: session set-up and start on `sessionQueue`; the output's work on
// `videoProcessQueue`; everything else, failure reports included, on the
// main queue.

#include <memory>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/view.hpp"
#include "capture/pellix_cutout_view.hpp"

namespace ardenlume {

class CameraSessionView : public platform::View {
 public:
  ~CameraSessionView() override;

  const std::shared_ptr<platform::CameraSession> captureSession;
  const std::shared_ptr<platform::PreviewLayer> videoPreviewLayer = std::make_shared<platform::PreviewLayer>();
  const std::shared_ptr<PellixCutoutView> cutoutView = std::make_shared<PellixCutoutView>();

  // Main queue.
  [[nodiscard]] bool isScanning() const { return isScanning_; }
  [[nodiscard]] bool isScanningPaused() const { return isScanningPaused_; }
  // Starts the camera once its set-up is done; a session without a camera
  // input reports the failure instead.
  void startScanning();
  // Stops the session on the calling thread.
  void stopSession();

  [[nodiscard]] const std::shared_ptr<platform::SerialQueue>& videoProcessQueue() const { return videoProcessQueue_; }
  [[nodiscard]] const std::shared_ptr<platform::SerialQueue>& sessionQueue() const { return sessionQueue_; }

  void layoutSubviews() override;

 protected:
  CameraSessionView(std::shared_ptr<platform::Environment> environment, Rect frame,
                    std::shared_ptr<platform::CaptureOutput> output);

  // Once, right after creation: the overlay, the session set-up on the
  // session queue and the background/foreground observers.
  void setupView();
  // The output has joined the session: connect it to `videoProcessQueue`.
  // Session queue.
  virtual void configureOutput() = 0;
  // The camera cannot be used; main queue.
  virtual void didFail() = 0;
  // Turns the output's and the picture's connections to portrait and fits
  // the picture to the bounds; main queue.
  virtual void updateOrientation();

  [[nodiscard]] const std::shared_ptr<platform::Environment>& environment() const { return environment_; }
  [[nodiscard]] const std::shared_ptr<platform::CaptureOutput>& output() const { return output_; }

 private:
  void addCutoutView();
  void setupCaptureSession();
  void reportFailure();
  void appDidEnterBackground();
  void appWillEnterForeground();
  [[nodiscard]] std::weak_ptr<CameraSessionView> weakSelf();

  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<platform::CaptureOutput> output_;
  std::shared_ptr<platform::SerialQueue> videoProcessQueue_;
  std::shared_ptr<platform::SerialQueue> sessionQueue_;
  platform::ObservationPtr observer_;  // the running state, set on the session queue
  platform::ObservationPtr backgroundObserver_;
  platform::ObservationPtr foregroundObserver_;
  bool isScanning_ = false;
  bool isScanningPaused_ = false;
};

}  // namespace ardenlume
