#include "platform/resource_location.hpp"

#include <dlfcn.h>

#include <cstdlib>

namespace ardenlume::platform {
namespace fs = std::filesystem;

std::optional<fs::path> resourcesNear(const fs::path& binary) {
  // The library sits in prefix/lib or prefix/lib/<arch>, a program linking
  // the kit in statically in prefix/bin: the resources are found from where
  // the code is, not where it was built or first installed, so an install
  // keeps working wherever it is moved.
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(fs::absolute(binary, ec), ec).parent_path();
  for (int level = 0; level < 3 && !folder.empty(); ++level) {
    fs::path candidate = folder / "share" / "ardenlume" / "resources";
    if (fs::is_directory(candidate, ec)) return candidate;
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

fs::path kitResourceDirectory() {
  if (const char* env = std::getenv("ARDENLUME_RESOURCES"); env != nullptr && *env != '\0') return env;
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&kitResourceDirectory), &info) != 0 && info.dli_fname != nullptr) {
    if (auto found = resourcesNear(info.dli_fname)) return *found;
  }
  return "resources";
}

}  // namespace ardenlume::platform
