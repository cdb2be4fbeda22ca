#pragma once
// The kit's own images and animated hints, drawn from simple shapes so the
// resources folder can be rebuilt from this code: button images ("close",
// "approveDoc", "uploadDoc", "rescanDoc", "videocam"), the animated hints in
// light and dark variants and the master-list placeholder.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ardenlume::devkit {

// The file names and bytes of every kit resource.
[[nodiscard]] std::map<std::string, std::vector<std::uint8_t>> kitResources();

// Writes every kit resource into `directory`; false on the first failure.
[[nodiscard]] bool writeKitResources(const std::filesystem::path& directory);

}  // namespace ardenlume::devkit
