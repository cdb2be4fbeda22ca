#pragma once
// The kit's resource bundle: named files in the resources folder.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/files.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

class ARDENLUME_EXPORT Bundle {
 public:
  explicit Bundle(std::shared_ptr<FileSystem> files) : files_(std::move(files)) {}

  // The path of "<name>.<extension>", when the file exists.
  [[nodiscard]] std::optional<std::filesystem::path> path(const std::string& name, const std::string& extension) const;
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> data(const std::string& name, const std::string& extension) const;
  // The image "<name>.png"; null when it is missing or unreadable.
  [[nodiscard]] ImagePtr image(const std::string& name) const;

 private:
  std::shared_ptr<FileSystem> files_;
};

}  // namespace ardenlume::platform
