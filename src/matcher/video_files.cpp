/*
 * Measures, deletes and names the selfie clip's files; tempVideoURL clears an earlier clip through
 * removeFileIfExists before it hands out the path.
 */
#include "matcher/video_files.hpp"

#include <iostream>

#include "logging/log.hpp"

namespace ardenlume {

double fileSizeInMB(const std::filesystem::path& file) {
  std::error_code ec;
  // This overload reports failure through ec instead of throwing.
  const auto bytes = std::filesystem::file_size(file, ec);
  if (ec || bytes == 0) return 0;
  // For example, 3145728 bytes give 3.0.
  return static_cast<double>(bytes) / 1048576.0;
}

void removeFileIfExists(const platform::FileSystem& files, const std::filesystem::path& file) {
  if (!files.fileExists(file)) return;
  if (files.removeFile(file)) {
    Log::info("file removed: " + file.string());
  } else {
    std::cout << "could not remove " << file.string() << std::endl;
  }
}

std::filesystem::path tempVideoURL(const platform::FileSystem& files) {
  auto url = files.documentsDirectory() / "tempVideo";
  url.replace_extension("mp4");
  removeFileIfExists(files, url);
  return url;
}

}  // namespace ardenlume
