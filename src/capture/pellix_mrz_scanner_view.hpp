#pragma once
// The MRZ camera's view: the camera view with a video-data output that
// forwards every frame, on the processing queue, to its delegate.
//
// The cut-out's place in a frame is published by the main queue as one
// immutable snapshot that frames read.

#include <atomic>
#include <memory>
#include <optional>

#include "capture/camera_session_view.hpp"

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

class PellixMRZScannerView final : public CameraSessionView, public platform::VideoDataOutputDelegate {
 public:
  // Creates the view and starts setting up its session on the session queue.
  [[nodiscard]] static std::shared_ptr<PellixMRZScannerView> make(std::shared_ptr<platform::Environment> environment,
                                                                  Rect frame);

  const std::shared_ptr<platform::VideoDataOutput> videoDataOutput;
  std::weak_ptr<PellixMRZScannerViewDelegate> delegate;

  // Where the cut-out lies in a frame (pixels); nothing before the overlay
  // has drawn. Any thread.
  [[nodiscard]] std::optional<Rect> cutoutRect(const platform::Image& frame) const;

  void didOutputFrame(const platform::VideoFrame& frame) override;

  // Use make().
  PellixMRZScannerView(std::shared_ptr<platform::Environment> environment, Rect frame);

 protected:
  void configureOutput() override;
  void didFail() override;
  void updateOrientation() override;

 private:
  struct CutoutSnapshot {
    Rect outputRect;   // normalised, sensor orientation
    int quarterTurns;  // of the delivered frames from the sensor
  };

  void publishCutout();

  std::atomic<std::shared_ptr<const CutoutSnapshot>> cutout_;
};

}  // namespace ardenlume
