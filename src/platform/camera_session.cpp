/*
 * Runs a capture session: frames come from one device input, pass through the session and reach
 * the attached outputs. The stream callback calls handleFrame(), which drops frames while stopped
 * or interrupted and hands on the rest; deliver() then has a frame turned and passed to the
 * delegate on the delegate's queue. The session and its outputs guard their state with a mutex
 * each and copy what they need before calling out. Callbacks hold the session weakly, so a pending
 * one does not keep it alive.
 */
#include <algorithm>
#include <typeinfo>

#include "ardenlume/platform/camera.hpp"

namespace ardenlume::platform {

std::shared_ptr<CaptureConnection> CaptureOutput::connection() const {
  std::lock_guard lock(mutex_);
  return connection_;
}

void CaptureOutput::attach(std::weak_ptr<CameraSession> session, VideoOrientation sensorOrientation) {
  // Each attachment gets a fresh connection, so settings from an earlier session do not carry
  // over. It starts at the sensor's own orientation, which means no turning.
  auto connection = std::make_shared<CaptureConnection>();
  connection->setVideoOrientation(sensorOrientation);
  std::lock_guard lock(mutex_);
  session_ = std::move(session);
  connection_ = std::move(connection);
}

void CaptureOutput::detach() {
  std::lock_guard lock(mutex_);
  session_.reset();
  // Marked inactive first, because a caller may still hold the connection after the output lets go
  // of it.
  if (connection_) connection_->setActive(false);
  connection_.reset();
}

std::shared_ptr<CameraSession> CaptureOutput::session() const {
  std::lock_guard lock(mutex_);
  return session_.lock();
}

void VideoDataOutput::setSampleBufferDelegate(std::weak_ptr<VideoDataOutputDelegate> delegate,
                                              std::shared_ptr<SerialQueue> queue) {
  std::lock_guard lock(mutex_);
  delegate_ = std::move(delegate);
  queue_ = std::move(queue);
}

void VideoDataOutput::deliver(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation) {
  auto conn = connection();
  if (!conn || !conn->isEnabled() || !sensorFrame) return;
  std::weak_ptr<VideoDataOutputDelegate> delegate;
  std::shared_ptr<SerialQueue> queue;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
    queue = queue_;
  }
  // Checked before busy_ is raised: a frame turned away here queues no work, so nothing would
  // lower the flag again.
  if (!queue || delegate.expired()) return;
  const bool discardLate = alwaysDiscardsLateVideoFrames();
  if (discardLate && busy_.exchange(true)) {
    // The delegate is still busy with an earlier frame: this one is late.
    dropped_.fetch_add(1);
    return;
  }
  // Turns and format are settled now, so later changes to the settings affect only later frames;
  // the costly pixel work waits for the queue.
  const int turns = quarterTurnsBetween(sensorOrientation, conn->videoOrientation());
  const PixelFormat format = pixelFormat();
  std::weak_ptr<VideoDataOutput> weakSelf = weak_from_this();
  queue->async([weakSelf, delegate, sensorFrame, time, turns, format, discardLate] {
    auto self = weakSelf.lock();
    if (!self) return;
    if (auto target = delegate.lock()) target->didOutputFrame({orientedFrame(sensorFrame, turns, format), time});
    // Lowered even when the delegate is gone, or a delegate set later would find its frames
    // counted as late.
    if (discardLate) self->busy_.store(false);
  });
}

namespace {
// Clockwise turns as a display orientation: a landscapeRight sensor shown in portrait needs (0 - 3
// + 4) % 4 = 1 turn, hence `right`.
ImageOrientation photoOrientation(int quarterTurns) {
  switch (quarterTurns) {
    case 1: return ImageOrientation::right;
    case 2: return ImageOrientation::down;
    case 3: return ImageOrientation::left;
    default: return ImageOrientation::up;
  }
}
}  // namespace

void PhotoOutput::capturePhoto(const PhotoSettings& /*settings*/, std::weak_ptr<PhotoCaptureDelegate> delegate) {
  auto owner = session();
  auto conn = connection();
  CapturedPhoto photo;
  std::optional<std::string> error;
  std::shared_ptr<Dispatcher> dispatcher;
  if (!owner || !conn) {
    error = "the photo output is not in a session";
  } else {
    dispatcher = owner->dispatcher();
    auto device = owner->device();
    if (!device || !owner->isRunning()) {
      error = "the capture session is not running";
    } else if (auto still = device->captureStill(); !still || !*still) {
      error = "the camera could not take a photo";
    } else {
      // No turning is done here; the orientation stored beside the file data tells how to show it.
      photo.fileData = (*still)->jpegData(1.0);
      photo.orientation = photoOrientation(quarterTurnsBetween(device->sensorOrientation(), conn->videoOrientation()));
    }
  }
  // Success and failure go out the same way, so a delegate that still exists gets its answer in
  // either case.
  auto report = [delegate, photo = std::move(photo), error] {
    if (auto target = delegate.lock()) target->didFinishProcessingPhoto(photo, error);
  };
  if (dispatcher) {
    dispatcher->post(std::move(report));
  } else {
    report();  // no run loop to reach: answer at once
  }
}

CameraSession::CameraSession(std::shared_ptr<Dispatcher> dispatcher, std::shared_ptr<NotificationCenter> notifications)
    : dispatcher_(std::move(dispatcher)), notifications_(std::move(notifications)) {}

CameraSession::~CameraSession() {
  // The stream goes first, so that frames stop before the outputs are detached.
  stream_.reset();
  for (auto& output : outputs_) output->detach();
}

SessionPreset CameraSession::sessionPreset() const {
  std::lock_guard lock(mutex_);
  return preset_;
}

bool CameraSession::canSetSessionPreset(SessionPreset preset) const {
  auto d = device();
  // Without a device any preset is accepted; addInput() falls back to `high` if the device that
  // comes later does not support it.
  return !d || d->supportsPreset(preset);
}

void CameraSession::setSessionPreset(SessionPreset preset) {
  if (!canSetSessionPreset(preset)) return;
  std::lock_guard lock(mutex_);
  preset_ = preset;
}

void CameraSession::beginConfiguration() {}
void CameraSession::commitConfiguration() {}

bool CameraSession::canAddInput(const std::shared_ptr<DeviceInput>& input) const {
  std::lock_guard lock(mutex_);
  // A session takes one input; device() relies on this by reading the front one.
  return input && inputs_.empty();
}

void CameraSession::addInput(const std::shared_ptr<DeviceInput>& input) {
  if (!canAddInput(input)) return;
  std::lock_guard lock(mutex_);
  inputs_.push_back(input);
  if (!input->device()->supportsPreset(preset_)) preset_ = SessionPreset::high;
  for (auto& output : outputs_) {
    if (auto c = output->connection()) {
      // Outputs added before the input got a default orientation and were left inactive, so both
      // are put right now. An orientation set on the connection before this is replaced.
      c->setVideoOrientation(input->device()->sensorOrientation());
      c->setActive(true);
    }
  }
}

std::vector<std::shared_ptr<DeviceInput>> CameraSession::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

bool CameraSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
  if (!output || output->session() || output->connection()) return false;
  std::lock_guard lock(mutex_);
  // One output of each kind, as cameras allow.
  const CaptureOutput& added = *output;
  return std::none_of(outputs_.begin(), outputs_.end(), [&added](const auto& existing) {
    const CaptureOutput& present = *existing;
    // Compares the dynamic types, so outputs of different subclasses may stand side by side.
    return typeid(present) == typeid(added);
  });
}

void CameraSession::addOutput(const std::shared_ptr<CaptureOutput>& output) {
  if (!canAddOutput(output)) return;
  // Done before taking mutex_, because sensorOrientation() takes it too, through device().
  output->attach(weak_from_this(), sensorOrientation());
  std::lock_guard lock(mutex_);
  if (auto c = output->connection()) c->setActive(!inputs_.empty());
  outputs_.push_back(output);
}

std::vector<std::shared_ptr<CaptureOutput>> CameraSession::outputs() const {
  std::lock_guard lock(mutex_);
  return outputs_;
}

std::shared_ptr<CameraDevice> CameraSession::device() const {
  std::lock_guard lock(mutex_);
  return inputs_.empty() ? nullptr : inputs_.front()->device();
}

Size CameraSession::frameSize() const {
  auto d = device();
  const SessionPreset preset = sessionPreset();
  if (d) return d->frameSize(preset);
  return presetDimensions(preset).value_or(Size{1920, 1080});
}

VideoOrientation CameraSession::sensorOrientation() const {
  auto d = device();
  return d ? d->sensorOrientation() : VideoOrientation::landscapeRight;
}

void CameraSession::startRunning() {
  if (running_.load()) return;
  auto d = device();
  if (!d) return;  // nothing to run
  // Running before the stream starts, so its first frame is not turned away.
  running_.store(true);
  std::weak_ptr<CameraSession> weak = weak_from_this();
  // Frames a released stream still had on their way are turned away.
  auto live = std::make_shared<std::atomic<bool>>(true);
  std::shared_ptr<Cancelable> stream = d->startStreaming(
      sessionPreset(),
      [weak, live](ImagePtr frame, double time) {
        if (!live->load()) return;
        if (auto self = weak.lock()) self->handleFrame(frame, time);
      },
      [weak, live](const std::string& message) {
        if (!live->load()) return;
        if (auto self = weak.lock()) self->handleStreamError(message);
      });
  if (!stream) {
    // Cleared directly, so the setRunning(false) in handleStreamError() sees no change: observers
    // are not told of a stop after a start they never heard of, and only the runtime error is
    // posted.
    running_.store(false);
    handleStreamError("the camera could not start");
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stream_ = makeCancelable([live, stream] {
      // The flag drops before the cancel, so a callback arriving meanwhile is already turned away.
      live->store(false);
      stream->cancel();
    });
  }
  if (running_.load()) notifyRunning(true);  // unless the stream has already ended
}

void CameraSession::stopRunning() {
  if (!running_.load()) return;
  CancelablePtr stream;
  {
    std::lock_guard lock(mutex_);
    stream = std::move(stream_);
  }
  // Released outside the lock: handleFrame() needs mutex_, so a cancel that waits for a frame in
  // progress could otherwise block for ever.
  stream.reset();
  setRunning(false);
}

ObservationPtr CameraSession::observeRunning(std::function<void(bool)> handler) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextObserverId_++;
  runningObservers_.emplace_back(id, std::make_shared<std::function<void(bool)>>(std::move(handler)));
  std::weak_ptr<CameraSession> weak = weak_from_this();
  return std::make_unique<Observation>([weak, id] {
    if (auto self = weak.lock()) {
      std::lock_guard held(self->mutex_);
      std::erase_if(self->runningObservers_, [id](const auto& entry) { return entry.first == id; });
    }
  });
}

void CameraSession::setRunning(bool running) {
  // exchange() returns the old value, so when several callers make the same change only one of
  // them notifies.
  if (running_.exchange(running) == running) return;
  notifyRunning(running);
}

void CameraSession::notifyRunning(bool running) {
  std::vector<std::shared_ptr<std::function<void(bool)>>> handlers;
  {
    std::lock_guard lock(mutex_);
    for (auto& entry : runningObservers_) handlers.push_back(entry.second);
  }
  // Called from a copied list without the lock, so a handler may add or remove observers; one
  // removed meanwhile can still get this call.
  for (auto& handler : handlers) (*handler)(running);
}

void CameraSession::setInterrupted(bool interrupted) {
  if (interrupted_.exchange(interrupted) == interrupted) return;
  const auto name = interrupted ? CameraNotification::sessionWasInterrupted : CameraNotification::sessionInterruptionEnded;
  std::weak_ptr<NotificationCenter> center = notifications_;
  // The notification center only compares this address and does not read through it, so the post
  // may run after the session is gone.
  const void* sender = this;
  dispatcher_->post([center, name, sender] {
    if (auto c = center.lock()) c->post(name, sender);
  });
}

void CameraSession::handleFrame(const ImagePtr& frame, double time) {
  if (!running_.load() || interrupted_.load()) return;
  std::vector<std::shared_ptr<CaptureOutput>> outputs;
  {
    std::lock_guard lock(mutex_);
    outputs = outputs_;
  }
  const VideoOrientation sensor = sensorOrientation();
  // Outputs are called without mutex_, so they can ask the session for its state.
  for (auto& output : outputs) output->sessionDidOutputFrame(frame, time, sensor);
}

void CameraSession::handleStreamError(const std::string& /*message*/) {
  setRunning(false);
  std::weak_ptr<NotificationCenter> center = notifications_;
  const void* sender = this;
  dispatcher_->post([center, sender] {
    if (auto c = center.lock()) c->post(CameraNotification::sessionRuntimeError, sender);
  });
}

}  // namespace ardenlume::platform
