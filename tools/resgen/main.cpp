// Rebuilds the kit's images and animated hints: ardenlume-resgen [directory]
// (the source tree's resources/ by default).

#include <filesystem>
#include <iostream>

#include "devkit/kit_resources.hpp"

int main(int argc, char** argv) {
  const std::filesystem::path directory =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::path(ARDENLUME_SOURCE_DIR) / "resources";
  if (!ardenlume::devkit::writeKitResources(directory)) {
    std::cerr << "resgen: could not write the resources into " << directory << "\n";
    return 1;
  }
  std::cout << "resgen: resources written to " << directory << "\n";
  return 0;
}
