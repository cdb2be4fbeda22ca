#pragma once
// Where the kit's resources (images, storyboards, cascades) are on disk.

#include <filesystem>
#include <optional>

namespace ardenlume::platform {

// share/ardenlume/resources in the folder of `binary` or one of the two
// folders above it; nothing when none has it.
[[nodiscard]] std::optional<std::filesystem::path> resourcesNear(const std::filesystem::path& binary);

// $ARDENLUME_RESOURCES when set; else the resources beside the file the kit
// was loaded from (see resourcesNear); else "resources" in the working folder.
[[nodiscard]] std::filesystem::path kitResourceDirectory();

}  // namespace ardenlume::platform
