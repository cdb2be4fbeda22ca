#pragma once
// Re-encoding a recorded clip into a smaller one: H.264 at a bit rate derived
// from the source's, in a QuickTime movie, video only. Work runs off the main
// run loop; every report (started, progress, the outcome) arrives on it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/geometry.hpp"

namespace ardenlume::platform {

enum class VideoQuality { veryLow, low, medium, high, veryHigh };

// The target average bit rate as a fraction of the source video's.
[[nodiscard]] ARDENLUME_EXPORT double bitRateFactor(VideoQuality quality);

struct ARDENLUME_EXPORT VideoCompressionSettings {
  VideoQuality quality = VideoQuality::medium;
  // When on, a source whose bit rate is not above `minimumBitRate` is refused.
  bool isMinBitRateCheckEnabled = true;
  std::int64_t minimumBitRate = 2'000'000;
  // When on, the source's width and height are kept; otherwise `frameSize`.
  bool keepOriginalResolution = false;
  Size frameSize{640, 360};
};

struct ARDENLUME_EXPORT CompressionProgress {
  std::int64_t completedUnitCount = 0;
  std::int64_t totalUnitCount = 0;
};

struct ARDENLUME_EXPORT CompressionOutcome {
  enum class Kind { started, success, failure, cancelled };
  Kind kind = Kind::started;
  std::filesystem::path destination;  // success
  std::string title;                  // failure
};

// A compression in flight. `cancel` stops it and reports `cancelled`;
// releasing the handle stops it too and nothing more is reported. A stopped
// or failed compression leaves no destination file behind.
class ARDENLUME_EXPORT CompressionHandle {
 public:
  struct State {
    std::atomic<bool> cancelled{false};
    std::atomic<bool> released{false};
  };
  explicit CompressionHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~CompressionHandle() {
    state_->released.store(true);
    state_->cancelled.store(true);
  }
  CompressionHandle(const CompressionHandle&) = delete;
  CompressionHandle& operator=(const CompressionHandle&) = delete;
  void cancel() { state_->cancelled.store(true); }

 private:
  std::shared_ptr<State> state_;
};

class ARDENLUME_EXPORT VideoCompressor {
 public:
  using ProgressHandler = std::function<void(const CompressionProgress&)>;
  using Completion = std::function<void(const CompressionOutcome&)>;
  virtual ~VideoCompressor() = default;
  // Compresses `source` into `destination` (replaced if present).
  [[nodiscard]] virtual std::unique_ptr<CompressionHandle> compress(const std::filesystem::path& source,
                                                                    const std::filesystem::path& destination,
                                                                    const VideoCompressionSettings& settings,
                                                                    ProgressHandler progress,
                                                                    Completion completion) = 0;
};

// libavformat/libavcodec: decodes the source's video stream and encodes it
// with H.264 into a QuickTime movie, keeping the source's orientation.
[[nodiscard]] ARDENLUME_EXPORT std::shared_ptr<VideoCompressor> makeFfmpegVideoCompressor(std::shared_ptr<Dispatcher> dispatcher);

}  // namespace ardenlume::platform
