#pragma once
// The selfie clip's files in the Documents folder.

#include <filesystem>

#include "ardenlume/platform/files.hpp"

namespace ardenlume {

// The file's size in units of 2^20 bytes; 0 when it cannot be read or is empty.
[[nodiscard]] double fileSizeInMB(const std::filesystem::path& file);
// Removes the file when it exists, logging the removal.
void removeFileIfExists(const platform::FileSystem& files, const std::filesystem::path& file);
// "tempVideo.mp4" in the Documents folder; a file already there is removed.
[[nodiscard]] std::filesystem::path tempVideoURL(const platform::FileSystem& files);

}  // namespace ardenlume
