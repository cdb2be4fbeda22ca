#pragma once
// Scripted movie recording and video compression for tests: recordings end
// as files of a chosen size, compressions end when the test says so. Every
// report goes through the virtual run loop like the real ones.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/movie_file_output.hpp"
#include "ardenlume/platform/video_compressor.hpp"
#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::testing {

// Writes `size` bytes to `file` (a repeating pattern).
void writeFileOfSize(const std::filesystem::path& file, std::uintmax_t size);

class ScriptedMovieEncoder final : public platform::MovieEncoder {
 public:
  struct Log {
    std::vector<double> frameTimes;  // of every frame appended, per writer in order
    std::vector<std::filesystem::path> files;
    std::vector<Size> frameSizes;
  };
  // The size a finished recording has.
  std::uintmax_t fileSize = 1'000'000;
  std::optional<std::string> failStart;
  std::optional<std::string> failFinish;
  [[nodiscard]] const Log& log() const { return *log_; }

  std::unique_ptr<platform::MovieWriter> makeWriter(const std::filesystem::path& path, Size frameSize,
                                                    std::string& error) override;

 private:
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

class ScriptedVideoCompressor final : public platform::VideoCompressor {
 public:
  struct Call {
    std::filesystem::path source;
    std::filesystem::path destination;
    platform::VideoCompressionSettings settings;
    ProgressHandler progress;
    Completion completion;
    std::shared_ptr<platform::CompressionHandle::State> state;
  };
  explicit ScriptedVideoCompressor(std::shared_ptr<platform::VirtualDispatcher> loop) : loop_(std::move(loop)) {}

  std::unique_ptr<platform::CompressionHandle> compress(const std::filesystem::path& source,
                                                        const std::filesystem::path& destination,
                                                        const platform::VideoCompressionSettings& settings,
                                                        ProgressHandler progress, Completion completion) override;

  [[nodiscard]] const std::vector<Call>& calls() const { return calls_; }
  // Reports of the latest call, posted to the loop.
  void start();
  void progress(std::int64_t completed, std::int64_t total);
  // Writes `bytes` to the destination and reports success.
  void succeed(std::uintmax_t bytes);
  // Leaves `partialBytes` at the destination (0: none) and reports failure.
  void fail(const std::string& title, std::uintmax_t partialBytes = 0);
  void reportCancelled();

 private:
  void post(platform::CompressionOutcome outcome);
  std::shared_ptr<platform::VirtualDispatcher> loop_;
  std::vector<Call> calls_;
};

}  // namespace ardenlume::testing
