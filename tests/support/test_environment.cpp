/*
 * Builds an environment with reproducible time and random bytes and a scratch folder of its own.
 * One VirtualDispatcher serves as both dispatcher and clock, so posted work and the time it reads
 * advance together. The destructor removes the folder with all its content.
 */
#include "support/test_environment.hpp"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "platform/headless_user_interface.hpp"

namespace ardenlume::testing {

std::optional<std::vector<std::uint8_t>> SeededRandom::bytes(std::size_t count) {
  std::vector<std::uint8_t> out(count);
  for (auto& b : out) {
    // The state carries over between calls, so two calls for 2 bytes give the same bytes as one
    // call for 4. The top byte is used because the low bits of such a generator repeat quickly.
    state_ = state_ * 1664525u + 1013904223u;
    b = static_cast<std::uint8_t>(state_ >> 24);
  }
  return out;
}

std::filesystem::path resourceDirectory() { return std::filesystem::path(ARDENLUME_SOURCE_DIR) / "resources"; }

std::filesystem::path testdataDirectory() {
  // A non-empty variable wins and is returned without checking that the folder exists.
  if (const char* env = std::getenv("ARDENLUME_TESTDATA"); env != nullptr && *env != '\0') return env;
  std::error_code ec;
  auto dir = std::filesystem::weakly_canonical(ARDENLUME_TESTDATA_DIR, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) return {};
  return dir;
}

TestEnvironment::TestEnvironment() {
  // The process id separates test processes running side by side, the counter the environments
  // within one process.
  static std::atomic<int> counter{0};
  documents = std::filesystem::temp_directory_path() /
              ("ardenlume-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(documents);
  loop = std::make_shared<platform::VirtualDispatcher>();
  env = std::make_shared<platform::Environment>();
  env->dispatcher = loop;
  env->clock = loop;
  env->files = std::make_shared<platform::LocalFileSystem>(resourceDirectory(), documents);
  env->random = std::make_shared<SeededRandom>();
  env->device = {"Linux", "6.1", "x86_64"};
  ui = std::make_shared<platform::HeadlessUserInterface>(loop);
  env->ui = ui;
  photoLibrary = std::make_shared<platform::HeadlessPhotoLibrary>();
  env->photoLibrary = photoLibrary;
}

TestEnvironment::~TestEnvironment() {
  std::error_code ec;
  std::filesystem::remove_all(documents, ec);
}

}  // namespace ardenlume::testing
