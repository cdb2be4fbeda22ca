#pragma once
// Recording a capture session's frames to a movie file. The output takes the
// frames the session streams (turned to its connection's orientation) and
// hands them to a movie writer on a serial queue of its own, so a slow
// encoder never holds up the camera. The finished file is reported on the
// main run loop.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/camera.hpp"
#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume::platform {

// One movie file being written. Used from one serial queue at a time.
class ARDENLUME_EXPORT MovieWriter {
 public:
  virtual ~MovieWriter() = default;
  // Appends an upright frame shown `time` seconds after the first one.
  [[nodiscard]] virtual bool append(const Image& frame, double time, std::string& error) = 0;
  // Completes the file; the writer takes no frames afterwards.
  [[nodiscard]] virtual bool finish(std::string& error) = 0;
};

class ARDENLUME_EXPORT MovieEncoder {
 public:
  virtual ~MovieEncoder() = default;
  // A writer of a new file at `path` for frames of `frameSize`; null (with
  // `error` set) when the file cannot be started.
  [[nodiscard]] virtual std::unique_ptr<MovieWriter> makeWriter(const std::filesystem::path& path, Size frameSize,
                                                                std::string& error) = 0;
};

// H.264 on libavcodec; the container follows the file's extension (".mp4",
// ".mov").
[[nodiscard]] ARDENLUME_EXPORT std::shared_ptr<MovieEncoder> makeFfmpegMovieEncoder();

class ARDENLUME_EXPORT FileOutputRecordingDelegate {
 public:
  virtual ~FileOutputRecordingDelegate() = default;
  // `error` is set when no usable file was written.
  virtual void didFinishRecording(const std::filesystem::path& file, const std::optional<std::string>& error) = 0;
};

class ARDENLUME_EXPORT MovieFileOutput final : public CaptureOutput, public std::enable_shared_from_this<MovieFileOutput> {
 public:
  MovieFileOutput(std::shared_ptr<MovieEncoder> encoder, std::shared_ptr<Dispatcher> dispatcher);

  // Records the session's frames to `file` until `stopRecording`; the
  // delegate (held weakly) hears of the file on the main run loop. A
  // recording already running is stopped first.
  void startRecording(const std::filesystem::path& file, std::weak_ptr<FileOutputRecordingDelegate> delegate);
  void stopRecording();
  [[nodiscard]] bool isRecording() const;

  void sessionDidOutputFrame(const ImagePtr& sensorFrame, double time, VideoOrientation sensorOrientation) override;

  // At most this many frames wait for the writer; later ones are dropped.
  static constexpr int kMaximumPendingFrames = 8;

 private:
  struct Recording;
  std::shared_ptr<MovieEncoder> encoder_;
  std::shared_ptr<Dispatcher> dispatcher_;
  std::shared_ptr<SerialQueue> queue_;
  mutable std::mutex mutex_;  // frames arrive on the device's thread
  std::shared_ptr<Recording> current_;
};

}  // namespace ardenlume::platform
