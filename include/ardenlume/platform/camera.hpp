#pragma once
// Cameras: device discovery, capture sessions with their inputs and outputs,
// preview geometry, access authorisation and the notifications a camera
// screen follows (application background/foreground, session interruption,
// subject-area changes).
//
// A backend supplies `CameraSystem` and its `CameraDevice`s (where frames come
// from); sessions, outputs and the preview geometry are shared by all backends.
//
// Threads: `CameraSession::startRunning`/`stopRunning` block until the device
// has started or stopped, so callers run them on a serial queue of their own.
// Video frames reach a video-data output's delegate on the queue given with
// it; while the delegate is still busy with one frame, later frames are
// dropped when the output discards late frames. Running-state observers are
// called on the thread that changed the state. Notifications, photo results
// and access answers arrive on the main run loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/result.hpp"
#include "ardenlume/platform/cancelable.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/drawing.hpp"
#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

enum class CameraPosition { unspecified, back, front };

enum class CameraDeviceType {
  builtInWideAngleCamera,
  builtInDualCamera,
  builtInTripleCamera,
  builtInUltraWideCamera,
  builtInTrueDepthCamera,
  external,
};

enum class CameraAuthorizationStatus { notDetermined, restricted, denied, authorized };

// Frame sizes a session asks its device for.
enum class SessionPreset { high, photo, hd1920x1080, hd1280x720, vga640x480 };

// The nominal landscape frame size of a preset; nothing for the presets that
// leave the size to the device.
[[nodiscard]] ARDENLUME_EXPORT std::optional<Size> presetDimensions(SessionPreset preset);

// How frames are turned before delivery, and how the sensor is mounted.
enum class VideoOrientation { portrait, portraitUpsideDown, landscapeRight, landscapeLeft };

// Clockwise quarter turns that bring a frame in orientation `from` to `to`.
[[nodiscard]] ARDENLUME_EXPORT int quarterTurnsBetween(VideoOrientation from, VideoOrientation to);

enum class VideoGravity { resizeAspect, resizeAspectFill, resize };

enum class PixelFormat { bgra32, bgr24 };

enum class FocusMode { locked, autoFocus, continuousAutoFocus };

enum class TorchMode { off, on };

enum class PhotoQualityPrioritization { speed, balanced, quality };

// Names of the notifications a camera screen observes.
enum class CameraNotification {
  applicationDidEnterBackground,
  applicationWillEnterForeground,
  sessionWasInterrupted,
  sessionInterruptionEnded,
  sessionRuntimeError,
  subjectAreaDidChange,
};

// Ends an observation when released (or when `cancel` is called).
class ARDENLUME_EXPORT Observation {
 public:
  explicit Observation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ~Observation() { cancel(); }
  Observation(const Observation&) = delete;
  Observation& operator=(const Observation&) = delete;
  void cancel() {
    if (auto c = std::exchange(cancel_, nullptr)) c();
  }

 private:
  std::function<void()> cancel_;
};
using ObservationPtr = std::unique_ptr<Observation>;

// Notifications posted and observed on the main run loop. `sender` narrows an
// observation to one object (a session or a device); null observes all.
class ARDENLUME_EXPORT NotificationCenter {
 public:
  using Handler = std::function<void()>;
  [[nodiscard]] ObservationPtr addObserver(CameraNotification name, const void* sender, Handler handler);
  void post(CameraNotification name, const void* sender = nullptr);

 private:
  struct Entry {
    std::uint64_t id;
    CameraNotification name;
    const void* sender;
    std::shared_ptr<Handler> handler;
  };
  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  std::uint64_t nextId_ = 1;
};

// One video frame: its pixels (turned to the delivering connection's
// orientation) and its presentation time in seconds since streaming began.
struct ARDENLUME_EXPORT VideoFrame {
  ImagePtr image;
  double presentationTime = 0;
};

// A camera. Backends derive from it and supply the frames; the focus, torch
// and configuration-lock state is kept here for every backend.
class ARDENLUME_EXPORT CameraDevice {
 public:
  struct Description {
    std::string uniqueID;
    std::string localizedName;
    CameraPosition position = CameraPosition::back;
    CameraDeviceType deviceType = CameraDeviceType::builtInWideAngleCamera;
    // How the sensor's own (unturned) frames are oriented.
    VideoOrientation sensorOrientation = VideoOrientation::landscapeRight;
    bool hasTorch = false;
    bool focusPointOfInterestSupported = true;
  };
  using FrameHandler = std::function<void(ImagePtr sensorFrame, double presentationTime)>;
  using ErrorHandler = std::function<void(const std::string& message)>;

  explicit CameraDevice(Description description) : description_(std::move(description)) {}
  virtual ~CameraDevice() = default;
  CameraDevice(const CameraDevice&) = delete;
  CameraDevice& operator=(const CameraDevice&) = delete;

  [[nodiscard]] const std::string& uniqueID() const { return description_.uniqueID; }
  [[nodiscard]] const std::string& localizedName() const { return description_.localizedName; }
  [[nodiscard]] CameraPosition position() const { return description_.position; }
  [[nodiscard]] CameraDeviceType deviceType() const { return description_.deviceType; }
  [[nodiscard]] VideoOrientation sensorOrientation() const { return description_.sensorOrientation; }

  // --- backend hooks ---
  // Prepares the device for an input; the reason when it cannot be used.
  [[nodiscard]] virtual Result<void, std::string> open() = 0;
  [[nodiscard]] virtual bool supportsPreset(SessionPreset preset) const = 0;
  // The landscape size of the frames the device streams under `preset`.
  [[nodiscard]] virtual Size frameSize(SessionPreset preset) const = 0;
  // Starts delivering sensor frames (on any thread) until the handle is
  // released; null when the stream cannot start. Releasing never waits for
  // the backend: a frame already on its way may still arrive.
  [[nodiscard]] virtual CancelablePtr startStreaming(SessionPreset preset, FrameHandler onFrame,
                                                     ErrorHandler onError) = 0;
  // A full-resolution still in sensor orientation; nothing on failure.
  [[nodiscard]] virtual std::optional<ImagePtr> captureStill() = 0;

  // --- configuration ---
  [[nodiscard]] virtual bool lockForConfiguration();
  virtual void unlockForConfiguration();
  [[nodiscard]] bool isLockedForConfiguration() const { return locked_; }

  [[nodiscard]] bool hasTorch() const { return description_.hasTorch; }
  [[nodiscard]] TorchMode torchMode() const { return torchMode_; }
  // Needs the configuration lock and a torch.
  bool setTorchMode(TorchMode mode);

  [[nodiscard]] bool isFocusPointOfInterestSupported() const { return description_.focusPointOfInterestSupported; }
  [[nodiscard]] std::optional<Point> focusPointOfInterest() const { return focusPoint_; }
  [[nodiscard]] FocusMode focusMode() const { return focusMode_; }
  // Both need the configuration lock; the point is normalised sensor coordinates.
  bool setFocusPointOfInterest(Point point);
  bool setFocusMode(FocusMode mode);
  [[nodiscard]] bool isSubjectAreaChangeMonitoringEnabled() const { return subjectAreaMonitoring_; }
  void setSubjectAreaChangeMonitoringEnabled(bool on) { subjectAreaMonitoring_ = on; }

 private:
  Description description_;
  bool locked_ = false;
  TorchMode torchMode_ = TorchMode::off;
  FocusMode focusMode_ = FocusMode::continuousAutoFocus;
  std::optional<Point> focusPoint_;
  bool subjectAreaMonitoring_ = false;
};

// A device opened for a session.
class ARDENLUME_EXPORT DeviceInput {
 public:
  // The input for `device`; null (with `error` set) when the device cannot be opened.
  [[nodiscard]] static Result<std::shared_ptr<DeviceInput>, std::string> make(const std::shared_ptr<CameraDevice>& device);
  [[nodiscard]] const std::shared_ptr<CameraDevice>& device() const { return device_; }

 private:
  explicit DeviceInput(std::shared_ptr<CameraDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<CameraDevice> device_;
};

// The link between a session's input and one output.
class ARDENLUME_EXPORT CaptureConnection {
 public:
  [[nodiscard]] VideoOrientation videoOrientation() const { return orientation_.load(); }
  void setVideoOrientation(VideoOrientation o) { orientation_.store(o); }
  [[nodiscard]] bool isEnabled() const { return enabled_.load(); }
  void setEnabled(bool on) { enabled_.store(on); }
  // True while the connection's session has an input.
  [[nodiscard]] bool isActive() const { return active_.load(); }
  void setActive(bool on) { active_.store(on); }

 private:
  std::atomic<VideoOrientation> orientation_{VideoOrientation::landscapeRight};
  std::atomic<bool> enabled_{true};
  std::atomic<bool> active_{false};
};

class CameraSession;

class ARDENLUME_EXPORT CaptureOutput {
 public:
  virtual ~CaptureOutput() = default;
  // The video connection; null until the output joins a session.
  [[nodiscard]] std::shared_ptr<CaptureConnection> connection() const;
  // Called by the session with each sensor frame while it runs; outputs that
  // consume frames (video data, movie files) override it.
  virtual void sessionDidOutputFrame(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation) {
    (void)sensorFrame, (void)time, (void)sensorOrientation;
  }

 protected:
  friend class CameraSession;
  void attach(std::weak_ptr<CameraSession> session, VideoOrientation sensorOrientation);
  void detach();
  [[nodiscard]] std::shared_ptr<CameraSession> session() const;

 private:
  mutable std::mutex mutex_;  // outputs are used from frame and session threads
  std::weak_ptr<CameraSession> session_;
  std::shared_ptr<CaptureConnection> connection_;
};

class ARDENLUME_EXPORT VideoDataOutputDelegate {
 public:
  virtual ~VideoDataOutputDelegate() = default;
  virtual void didOutputFrame(const VideoFrame& frame) = 0;
};

class ARDENLUME_EXPORT VideoDataOutput final : public CaptureOutput, public std::enable_shared_from_this<VideoDataOutput> {
 public:
  // Frames go to `delegate` (held weakly) on `queue`.
  void setSampleBufferDelegate(std::weak_ptr<VideoDataOutputDelegate> delegate, std::shared_ptr<SerialQueue> queue);
  [[nodiscard]] bool alwaysDiscardsLateVideoFrames() const { return discardLate_.load(); }
  void setAlwaysDiscardsLateVideoFrames(bool on) { discardLate_.store(on); }
  [[nodiscard]] PixelFormat pixelFormat() const { return format_.load(); }
  void setPixelFormat(PixelFormat format) { format_.store(format); }
  [[nodiscard]] std::uint64_t droppedFrameCount() const { return dropped_.load(); }

  // Called by the session with each sensor frame.
  void deliver(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation);
  void sessionDidOutputFrame(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation) override {
    deliver(sensorFrame, time, sensorOrientation);
  }

 private:
  std::mutex mutex_;  // guards the delegate and queue against concurrent frames
  std::weak_ptr<VideoDataOutputDelegate> delegate_;
  std::shared_ptr<SerialQueue> queue_;
  std::atomic<bool> discardLate_{true};
  std::atomic<PixelFormat> format_{PixelFormat::bgra32};
  std::atomic<bool> busy_{false};
  std::atomic<std::uint64_t> dropped_{0};
};

struct ARDENLUME_EXPORT PhotoSettings {
  bool highResolutionPhotoEnabled = false;
  PhotoQualityPrioritization qualityPrioritization = PhotoQualityPrioritization::balanced;
};

// A processed photo: its encoded file data (JPEG, pixels in sensor
// orientation) and the orientation in which to show it.
struct ARDENLUME_EXPORT CapturedPhoto {
  std::optional<std::vector<std::uint8_t>> fileData;
  ImageOrientation orientation = ImageOrientation::up;
};

class ARDENLUME_EXPORT PhotoCaptureDelegate {
 public:
  virtual ~PhotoCaptureDelegate() = default;
  // `error` is set when the capture failed.
  virtual void didFinishProcessingPhoto(const CapturedPhoto& photo, const std::optional<std::string>& error) = 0;
};

class ARDENLUME_EXPORT PhotoOutput final : public CaptureOutput {
 public:
  [[nodiscard]] bool isHighResolutionCaptureEnabled() const { return highResolution_; }
  void setHighResolutionCaptureEnabled(bool on) { highResolution_ = on; }
  [[nodiscard]] PhotoQualityPrioritization maxPhotoQualityPrioritization() const { return maxQuality_; }
  void setMaxPhotoQualityPrioritization(PhotoQualityPrioritization q) { maxQuality_ = q; }
  [[nodiscard]] bool isLivePhotoCaptureSupported() const { return false; }
  [[nodiscard]] bool isLivePhotoCaptureEnabled() const { return livePhoto_; }
  void setLivePhotoCaptureEnabled(bool on) { livePhoto_ = on && isLivePhotoCaptureSupported(); }

  // Takes a still from the session's device; the delegate (held weakly) hears
  // of it on the main run loop.
  void capturePhoto(const PhotoSettings& settings, std::weak_ptr<PhotoCaptureDelegate> delegate);

 private:
  bool highResolution_ = false;
  bool livePhoto_ = false;
  PhotoQualityPrioritization maxQuality_ = PhotoQualityPrioritization::balanced;
};

class CameraSystem;

// A capture session: one device input, any outputs, a preset and a running state.
class ARDENLUME_EXPORT CameraSession : public std::enable_shared_from_this<CameraSession> {
 public:
  CameraSession(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<NotificationCenter> notifications);
  ~CameraSession();
  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  [[nodiscard]] SessionPreset sessionPreset() const;
  [[nodiscard]] bool canSetSessionPreset(SessionPreset preset) const;
  // Ignored when the preset cannot be set.
  void setSessionPreset(SessionPreset preset);

  void beginConfiguration();
  void commitConfiguration();

  [[nodiscard]] bool canAddInput(const std::shared_ptr<DeviceInput>& input) const;
  void addInput(const std::shared_ptr<DeviceInput>& input);
  [[nodiscard]] std::vector<std::shared_ptr<DeviceInput>> inputs() const;
  [[nodiscard]] bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
  void addOutput(const std::shared_ptr<CaptureOutput>& output);
  [[nodiscard]] std::vector<std::shared_ptr<CaptureOutput>> outputs() const;

  // Block until the device has started or stopped; run them off the main loop.
  void startRunning();
  void stopRunning();
  [[nodiscard]] bool isRunning() const { return running_.load(); }
  [[nodiscard]] bool isInterrupted() const { return interrupted_.load(); }
  // `handler` hears every change of the running state (new value only).
  [[nodiscard]] ObservationPtr observeRunning(std::function<void(bool)> handler);

  // The landscape size of the frames the device streams now.
  [[nodiscard]] Size frameSize() const;
  [[nodiscard]] VideoOrientation sensorOrientation() const;
  [[nodiscard]] std::shared_ptr<CameraDevice> device() const;

  // Backends report an interruption (another client took the camera) or its end.
  void setInterrupted(bool interrupted);

 private:
  friend class PhotoOutput;
  void setRunning(bool running);
  void notifyRunning(bool running);
  void handleFrame(const ImagePtr& frame, double time);
  void handleStreamError(const std::string& message);
  [[nodiscard]] std::shared_ptr<Dispatcher> dispatcher() const { return dispatcher_; }

  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<NotificationCenter> notifications_;
  mutable std::mutex mutex_;  // guards the configuration against the frame thread
  SessionPreset preset_ = SessionPreset::high;
  std::vector<std::shared_ptr<DeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureOutput>> outputs_;
  std::atomic<bool> running_{false};
  std::atomic<bool> interrupted_{false};
  CancelablePtr stream_;  // the device's stream while running
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void(bool)>>>> runningObservers_;
  std::uint64_t nextObserverId_ = 1;
};

// The layer showing a session's live picture: its frame, its gravity and its
// connection's orientation. It converts between layer coordinates and the
// capture output's normalised coordinates (0..1, sensor orientation).
class ARDENLUME_EXPORT PreviewLayer : public Layer {
 public:
  PreviewLayer();
  void setSession(std::shared_ptr<CameraSession> session);
  [[nodiscard]] std::shared_ptr<CameraSession> session() const { return session_; }
  [[nodiscard]] VideoGravity videoGravity() const { return gravity_; }
  void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }
  // The connection exists once a session is set.
  [[nodiscard]] std::shared_ptr<CaptureConnection> connection() const { return connection_; }

  // Where a frame of the session is drawn, in layer coordinates.
  [[nodiscard]] Rect displayedFrameRect() const;
  // A rectangle of the layer as a normalised rectangle of the capture output.
  [[nodiscard]] Rect metadataOutputRect(const Rect& layerRect) const;
  // A point of the layer as a normalised point of the capture device.
  [[nodiscard]] Point captureDevicePointOfInterest(const Point& layerPoint) const;

 private:
  // The session's frame size as displayed under the connection's orientation.
  [[nodiscard]] Size displayedFrameSize() const;
  std::shared_ptr<CameraSession> session_;
  std::shared_ptr<CaptureConnection> connection_;
  VideoGravity gravity_ = VideoGravity::resizeAspect;
};

// The cameras of this machine (or of a script) and the services around them.
class ARDENLUME_EXPORT CameraSystem {
 public:
  explicit CameraSystem(std::shared_ptr<Dispatcher> dispatcher);
  virtual ~CameraSystem() = default;

  [[nodiscard]] virtual std::vector<std::shared_ptr<CameraDevice>> devices() const = 0;
  // The first device of `type` at `position`; null when there is none.
  [[nodiscard]] std::shared_ptr<CameraDevice> defaultDevice(CameraDeviceType type, CameraPosition position) const;

  [[nodiscard]] virtual CameraAuthorizationStatus authorizationStatus() const = 0;
  // Asks for access; `answer` runs on the main run loop.
  virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

  [[nodiscard]] std::shared_ptr<CameraSession> makeSession() const;
  [[nodiscard]] const std::shared_ptr<NotificationCenter>& notifications() const { return notifications_; }
  [[nodiscard]] const std::shared_ptr<Dispatcher>& dispatcher() const { return dispatcher_; }

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<NotificationCenter> notifications_ = std::make_shared<NotificationCenter>();
};

// Turns an image by `quarterTurns` clockwise quarter turns and converts it to `format`.
[[nodiscard]] ARDENLUME_EXPORT ImagePtr orientedFrame(const ImagePtr& image, int quarterTurns, PixelFormat format);

}  // namespace ardenlume::platform
