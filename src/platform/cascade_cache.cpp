/*
 * Finds cascade files, looking in the given resource directory before the system's OpenCV data,
 * and loads each one once per thread. Callers borrow the pointer; the thread's own map keeps the
 * classifier until the thread ends.
 */
#include "platform/cascade_cache.hpp"

#include <map>
#include <memory>
#include <opencv2/objdetect.hpp>

namespace ardenlume::platform {

std::filesystem::path findCascadeFile(const std::filesystem::path& resourceDirectory, const std::string& folder,
                                      const std::string& name) {
  std::error_code ec;
  for (const std::filesystem::path& candidate :
       {resourceDirectory / folder / name, std::filesystem::path("/usr/share/opencv4") / folder / name}) {
    // With the error code, a path that cannot be checked counts as missing instead of throwing.
    if (!candidate.empty() && std::filesystem::exists(candidate, ec)) return candidate;
  }
  return {};
}

cv::CascadeClassifier* threadCascade(const std::filesystem::path& file) {
  thread_local std::map<std::string, std::unique_ptr<cv::CascadeClassifier>> loaded;
  auto it = loaded.find(file.string());
  if (it != loaded.end()) return it->second.get();
  auto classifier = std::make_unique<cv::CascadeClassifier>();
  try {
    if (!classifier->load(file.string())) classifier.reset();
  } catch (const cv::Exception&) {
    classifier.reset();
  }
  auto* raw = classifier.get();
  // A failed load is stored as null too, so a bad file is tried only once per thread.
  loaded.emplace(file.string(), std::move(classifier));
  return raw;
}

}  // namespace ardenlume::platform
