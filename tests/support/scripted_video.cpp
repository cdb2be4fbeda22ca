/*
 * Imitates movie writing and compression with files of an exact size and reports made on demand.
 * makeWriter hands each writer the encoder's Log, and the writer's finish creates the file or
 * gives the scripted error. compress only stores the call; start, progress, succeed, fail and
 * reportCancelled act on the latest one, so compress must come first.
 */
#include "support/scripted_video.hpp"

#include <fstream>

namespace ardenlume::testing {

// Writes whole blocks, then the rest: 100000 bytes go out as 65536 and 34464. Size 0 leaves an
// empty file, and earlier content is cut off.
void writeFileOfSize(const std::filesystem::path& file, std::uintmax_t size) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  std::vector<char> block(64 * 1024);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  while (size > 0) {
    const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(size, block.size()));
    out.write(block.data(), n);
    size -= static_cast<std::uintmax_t>(n);
  }
}

namespace {

class ScriptedMovieWriter final : public platform::MovieWriter {
 public:
  // Size and finish error are copied in, so changing the encoder's fields later affects only
  // writers made afterwards.
  ScriptedMovieWriter(std::filesystem::path file, std::uintmax_t size, std::optional<std::string> failFinish,
                      std::shared_ptr<ScriptedMovieEncoder::Log> log)
      : file_(std::move(file)), size_(size), failFinish_(std::move(failFinish)), log_(std::move(log)) {}
  bool append(const platform::Image&, double time, std::string&) override {
    log_->frameTimes.push_back(time);
    return true;
  }
  bool finish(std::string& error) override {
    if (failFinish_) {
      error = *failFinish_;
      return false;
    }
    writeFileOfSize(file_, size_);
    return true;
  }

 private:
  std::filesystem::path file_;
  std::uintmax_t size_;
  std::optional<std::string> failFinish_;
  std::shared_ptr<ScriptedMovieEncoder::Log> log_;
};

}  // namespace

std::unique_ptr<platform::MovieWriter> ScriptedMovieEncoder::makeWriter(const std::filesystem::path& path,
                                                                        Size frameSize, std::string& error) {
  // Checked before logging, so a failed start leaves no entry in files or frameSizes.
  if (failStart) {
    error = *failStart;
    return nullptr;
  }
  log_->files.push_back(path);
  log_->frameSizes.push_back(frameSize);
  return std::make_unique<ScriptedMovieWriter>(path, fileSize, failFinish, log_);
}

std::unique_ptr<platform::CompressionHandle> ScriptedVideoCompressor::compress(
    const std::filesystem::path& source, const std::filesystem::path& destination,
    const platform::VideoCompressionSettings& settings, ProgressHandler progress, Completion completion) {
  auto state = std::make_shared<platform::CompressionHandle::State>();
  calls_.push_back({source, destination, settings, std::move(progress), std::move(completion), state});
  return std::make_unique<platform::CompressionHandle>(state);
}

// The closure copies what it needs from the call, since calls_ may grow and move its elements
// before the loop runs.
void ScriptedVideoCompressor::post(platform::CompressionOutcome outcome) {
  const Call& call = calls_.back();
  loop_->post([state = call.state, completion = call.completion, outcome = std::move(outcome)] {
    // Checked on delivery, so a handle released after the post still silences the report.
    if (!state->released.load()) completion(outcome);
  });
}

void ScriptedVideoCompressor::start() { post({platform::CompressionOutcome::Kind::started, {}, {}}); }

void ScriptedVideoCompressor::progress(std::int64_t completed, std::int64_t total) {
  const Call& call = calls_.back();
  loop_->post([state = call.state, handler = call.progress, completed, total] {
    if (!state->released.load() && handler) handler({completed, total});
  });
}

void ScriptedVideoCompressor::succeed(std::uintmax_t bytes) {
  // The file is written right away and the report only posted, so it is in place when the
  // completion runs.
  writeFileOfSize(calls_.back().destination, bytes);
  post({platform::CompressionOutcome::Kind::success, calls_.back().destination, {}});
}

void ScriptedVideoCompressor::fail(const std::string& title, std::uintmax_t partialBytes) {
  if (partialBytes > 0) writeFileOfSize(calls_.back().destination, partialBytes);
  post({platform::CompressionOutcome::Kind::failure, {}, title});
}

void ScriptedVideoCompressor::reportCancelled() { post({platform::CompressionOutcome::Kind::cancelled, {}, {}}); }

}  // namespace ardenlume::testing
