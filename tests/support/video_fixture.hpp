#pragma once
// Movie files for the real recording and compression backends: generated
// clips (a moving pattern, optionally marked as turned) and what libavformat
// reads back from a file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ardenlume::testing {

// `frames` frames of `width` x `height` at `fps` through the kit's H.264
// writer; with `rotation` (degrees) the file carries a display matrix. False
// when it could not be written.
bool writeTestClip(const std::filesystem::path& file, int width, int height, int frames, int fps,
                   int rotation = 0);

struct MovieInfo {
  std::string formatName;
  std::string majorBrand;
  int videoStreams = 0;
  int audioStreams = 0;
  std::string videoCodec;
  int width = 0;
  int height = 0;
  // Degrees the display matrix turns the picture (0 without one).
  double rotation = 0;
  std::int64_t bitRate = 0;
  int decodedFrames = 0;
};

// Nothing when libavformat cannot open the file.
std::optional<MovieInfo> probeMovie(const std::filesystem::path& file);

}  // namespace ardenlume::testing
