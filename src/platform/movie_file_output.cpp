/*
 * Records camera frames to a movie file. Starting only sets up a Recording; the frame callback
 * queues frames on a serial queue, where the first usable one opens the writer, and stopping
 * queues the finishing step and posts the outcome through the dispatcher. Queued tasks hold their
 * own Recording, so an old one can finish while a new one begins.
 */
#include "ardenlume/platform/movie_file_output.hpp"

namespace ardenlume::platform {

// The state of one recording. The writer and the error belong to the
// recording queue; the counters are shared with the frame thread.
struct MovieFileOutput::Recording {
  std::filesystem::path file;
  std::weak_ptr<FileOutputRecordingDelegate> delegate;
  std::unique_ptr<MovieWriter> writer;
  std::optional<std::string> error;
  double firstTime = 0;
  // Frames queued but not yet begun.
  std::atomic<int> pending{0};
};

// The queue is made from the dispatcher_ member, as the parameter has been moved from; dispatcher_
// must therefore be declared before queue_ and not be null.
MovieFileOutput::MovieFileOutput(std::shared_ptr<MovieEncoder> encoder, std::shared_ptr<Dispatcher> dispatcher)
    : encoder_(std::move(encoder)), dispatcher_(std::move(dispatcher)), queue_(dispatcher_->makeSerialQueue("recording")) {}

bool MovieFileOutput::isRecording() const {
  std::lock_guard lock(mutex_);
  return current_ != nullptr;
}

void MovieFileOutput::startRecording(const std::filesystem::path& file,
                                     std::weak_ptr<FileOutputRecordingDelegate> delegate) {
  // Ends any running recording first, outside the lock because stopRecording() takes the mutex
  // itself.
  stopRecording();
  auto recording = std::make_shared<Recording>();
  recording->file = file;
  recording->delegate = std::move(delegate);
  std::lock_guard lock(mutex_);
  current_ = std::move(recording);
}

void MovieFileOutput::sessionDidOutputFrame(const ImagePtr& sensorFrame, double time,
                                            VideoOrientation sensorOrientation) {
  auto conn = connection();
  if (!sensorFrame || !conn || !conn->isEnabled()) return;
  std::shared_ptr<Recording> recording;
  {
    std::lock_guard lock(mutex_);
    recording = current_;
  }
  if (!recording) return;
  // fetch_add returns the count before this frame, so with a limit of N the frame that sees N
  // takes its count back and is dropped.
  if (recording->pending.fetch_add(1) >= kMaximumPendingFrames) {
    recording->pending.fetch_sub(1);
    return;
  }
  const int turns = quarterTurnsBetween(sensorOrientation, conn->videoOrientation());
  queue_->async([recording, sensorFrame, time, turns, encoder = encoder_] {
    recording->pending.fetch_sub(1);
    // After the first error the remaining frames are skipped and that error is the one reported.
    if (recording->error) return;
    const ImagePtr frame = orientedFrame(sensorFrame, turns, PixelFormat::bgr24);
    if (!frame || frame->empty()) return;
    std::string error;
    if (!recording->writer) {
      if (!encoder) {
        recording->error = "no movie encoder on this platform";
        return;
      }
      // The movie takes its size from the first frame after turning, so a quarter turn swaps width
      // and height.
      recording->writer = encoder->makeWriter(recording->file, {static_cast<double>(frame->width()),
                                                                static_cast<double>(frame->height())}, error);
      if (!recording->writer) {
        recording->error = error.empty() ? "the movie file could not be started" : error;
        return;
      }
      recording->firstTime = time;
    }
    // Times count from the first frame: if that came at 12.4 s, one at 12.5 s is written at 0.1 s.
    if (!recording->writer->append(*frame, time - recording->firstTime, error)) recording->error = error;
  });
}

void MovieFileOutput::stopRecording() {
  std::shared_ptr<Recording> recording;
  {
    std::lock_guard lock(mutex_);
    // Taking the recording out under the lock lets only one of two simultaneous stops finish it.
    recording = std::exchange(current_, nullptr);
  }
  if (!recording) return;
  // After the frames queued before it.
  queue_->async([recording, dispatcher = dispatcher_] {
    std::string error;
    if (!recording->writer) {
      if (!recording->error) recording->error = "no frame was recorded";
    } else if (!recording->writer->finish(error) && !recording->error) {
      recording->error = error;
    }
    // The writer is destroyed before the file is removed, so it no longer holds the file.
    recording->writer.reset();
    if (recording->error) {
      // With an error code, remove() does not throw if the file was never created.
      std::error_code ec;
      std::filesystem::remove(recording->file, ec);  // a broken file is no recording
    }
    dispatcher->post([recording] {
      if (auto delegate = recording->delegate.lock()) delegate->didFinishRecording(recording->file, recording->error);
    });
  });
}

}  // namespace ardenlume::platform
