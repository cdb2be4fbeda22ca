#pragma once
// Files: the kit's read-only resources bundle and the host's writable
// Documents folder, plus secure random bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"

namespace ardenlume::platform {

class ARDENLUME_EXPORT FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The folder of the kit's resources (images, hints, master list, models).
  [[nodiscard]] virtual std::filesystem::path resourceDirectory() const = 0;
  // The writable folder where the kit keeps files of its own.
  [[nodiscard]] virtual std::filesystem::path documentsDirectory() const = 0;
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> readFile(
      const std::filesystem::path& path) const;
  [[nodiscard]] virtual bool writeFile(const std::filesystem::path& path,
                                       const std::vector<std::uint8_t>& bytes) const;
  [[nodiscard]] virtual bool fileExists(const std::filesystem::path& path) const;
  virtual bool removeFile(const std::filesystem::path& path) const;
};

// Real folders: resources from $ARDENLUME_RESOURCES, else share/ardenlume/
// resources beside the installed library (found from where it was loaded, so
// a moved install still works), else ./resources; documents in
// $ARDENLUME_DOCUMENTS, else $HOME/.local/share/ardenlume, else the temp folder.
class ARDENLUME_EXPORT LocalFileSystem : public FileSystem {
 public:
  LocalFileSystem();
  LocalFileSystem(std::filesystem::path resources, std::filesystem::path documents);
  [[nodiscard]] std::filesystem::path resourceDirectory() const override { return resources_; }
  [[nodiscard]] std::filesystem::path documentsDirectory() const override { return documents_; }

 private:
  std::filesystem::path resources_;
  std::filesystem::path documents_;
};

class ARDENLUME_EXPORT RandomSource {
 public:
  virtual ~RandomSource() = default;
  // `count` random bytes; nothing when the source fails.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> bytes(std::size_t count) = 0;
};

// Cryptographically secure bytes from OpenSSL.
class ARDENLUME_EXPORT SecureRandom final : public RandomSource {
 public:
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> bytes(std::size_t count) override;
};

struct ARDENLUME_EXPORT DeviceInfo {
  std::string systemName;     // e.g. "Linux"
  std::string systemVersion;  // e.g. "6.1.0"
  std::string modelIdentifier;
  // This machine's operating system, release and hardware name.
  static DeviceInfo current();
};

}  // namespace ardenlume::platform
