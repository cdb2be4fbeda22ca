#pragma once
// The document camera's session: frames go through rectangle detection and
// the funnel on the frame queue; a steady outline with auto-capture on takes
// a full-resolution photo, handed over with the outline scaled to it.
//
// Queues: frame handling, the outline bookkeeping and takePhoto on the frame
// queue ("video_ouput_queue"); starting and stopping the session on a session
// queue; decoding the photo on a background queue; every report to the
// delegate on the main queue.

#include <atomic>
#include <memory>
#include <optional>

#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/environment.hpp"
#include "capture/document_outline_tracker.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

class CaptureSessionManager;

enum class CaptureFailureKind { inputDevice, capture, authorization };

class RectangleDetectionDelegateProtocol {
 public:
  virtual ~RectangleDetectionDelegateProtocol() = default;
  virtual void captureSessionManager(CaptureSessionManager& manager, CaptureFailureKind failure) = 0;
  virtual void didStartCapturingPicture(CaptureSessionManager& manager) = 0;
  virtual void didCapturePicture(CaptureSessionManager& manager, platform::ImagePtr picture,
                                 std::optional<Quadrilateral> quad) = 0;
  // `quad` has the origin top left, in pixels of a frame of `imageSize`.
  virtual void didDetectQuad(CaptureSessionManager& manager, std::optional<Quadrilateral> quad, Size imageSize) = 0;
};

class CaptureSessionManager final : public platform::VideoDataOutputDelegate,
                                    public platform::PhotoCaptureDelegate,
                                    public std::enable_shared_from_this<CaptureSessionManager> {
 public:
  // Null when there is no back camera (reported to `delegate` when given). A
  // session that cannot be configured gives a manager whose startSession
  // reports the failure.
  [[nodiscard]] static std::shared_ptr<CaptureSessionManager> make(
      std::shared_ptr<platform::Environment> environment, std::shared_ptr<platform::PreviewLayer> previewLayer,
      std::weak_ptr<RectangleDetectionDelegateProtocol> delegate = {});

  void setDelegate(std::weak_ptr<RectangleDetectionDelegateProtocol> delegate) { delegate_ = std::move(delegate); }
  void startSession();
  void stopSession();
  // Frame queue.
  void takePhoto();

  [[nodiscard]] const std::shared_ptr<platform::CameraSession>& captureSession() const { return session_; }
  [[nodiscard]] bool isDetecting() const { return isDetecting_.load(); }
  [[nodiscard]] bool isConfigured() const { return configured_; }

  void didOutputFrame(const platform::VideoFrame& frame) override;
  void didFinishProcessingPhoto(const platform::CapturedPhoto& photo, const std::optional<std::string>& error) override;

 private:
  CaptureSessionManager(std::shared_ptr<platform::Environment> environment,
                        std::shared_ptr<platform::PreviewLayer> previewLayer,
                        std::weak_ptr<RectangleDetectionDelegateProtocol> delegate);
  bool configure(const std::shared_ptr<platform::CameraDevice>& device);
  void handleFrameOutline(const std::optional<Quadrilateral>& outline, Size frameSize);
  void report(const DocumentOutlineTracker::Update& update);
  void fail(CaptureFailureKind kind);
  void deliverPhoto(const platform::CapturedPhoto& photo, std::optional<RectangleDetectorResult> displayed);

  std::shared_ptr<platform::Environment> environment_;
  std::shared_ptr<platform::PreviewLayer> previewLayer_;
  std::shared_ptr<platform::CameraSession> session_;
  std::weak_ptr<RectangleDetectionDelegateProtocol> delegate_;
  std::shared_ptr<platform::PhotoOutput> photoOutput_ = std::make_shared<platform::PhotoOutput>();
  std::shared_ptr<platform::VideoDataOutput> videoOutput_ = std::make_shared<platform::VideoDataOutput>();
  std::shared_ptr<platform::SerialQueue> frameQueue_;
  std::shared_ptr<platform::SerialQueue> sessionQueue_;
  std::shared_ptr<platform::SerialQueue> photoQueue_;
  std::atomic<bool> isDetecting_{true};
  bool configured_ = false;
  DocumentOutlineTracker tracker_;  // frame queue only
};

}  // namespace ardenlume
