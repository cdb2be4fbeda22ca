/*
 * Reads, writes, checks and deletes whole files, chooses the resource and document directories,
 * draws random bytes and describes the running system. File operations report failure as nullopt
 * or false. The default LocalFileSystem passes its two directories to the second constructor,
 * which only stores them.
 */
#include <openssl/rand.h>
#include <sys/utsname.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ardenlume/platform/files.hpp"
#include "platform/resource_location.hpp"

namespace ardenlume::platform {
namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> FileSystem::readFile(const fs::path& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// Missing parent directories are created first, because opening an output stream creates the file
// but not the directories above it. If they can't be created, the open fails and the result is
// false, so ec needs no check. An existing file is replaced, not appended to.
bool FileSystem::writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) const {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool FileSystem::fileExists(const fs::path& path) const {
  std::error_code ec;
  return fs::exists(path, ec);
}

bool FileSystem::removeFile(const fs::path& path) const {
  std::error_code ec;
  return fs::remove(path, ec);
}

namespace {

// A variable set to an empty string counts as unset. HOME=/home/a gives
// /home/a/.local/share/ardenlume, while ARDENLUME_DOCUMENTS is used exactly as given.
fs::path defaultDocuments() {
  if (const char* env = std::getenv("ARDENLUME_DOCUMENTS"); env != nullptr && *env != '\0') return env;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return fs::path(home) / ".local" / "share" / "ardenlume";
  }
  return fs::temp_directory_path() / "ardenlume";
}

}  // namespace

LocalFileSystem::LocalFileSystem() : LocalFileSystem(kitResourceDirectory(), defaultDocuments()) {}

LocalFileSystem::LocalFileSystem(fs::path resources, fs::path documents)
    : resources_(std::move(resources)), documents_(std::move(documents)) {}

std::optional<std::vector<std::uint8_t>> SecureRandom::bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  // Zero bytes is a valid request and gives an empty vector without calling OpenSSL.
  if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) return std::nullopt;
  return out;
}

DeviceInfo DeviceInfo::current() {
  DeviceInfo info{"Linux", "", ""};
  struct utsname name {};
  if (uname(&name) == 0) {
    info.systemName = name.sysname;
    info.systemVersion = name.release;
    info.modelIdentifier = name.machine;
  }
  return info;
}

}  // namespace ardenlume::platform
