#pragma once
// A deterministic environment for tests: virtual clock and run loop, a
// scratch Documents folder, seeded random bytes.

#include <filesystem>
#include <memory>

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/virtual_dispatcher.hpp"

namespace ardenlume::platform {
class HeadlessUserInterface;
class HeadlessPhotoLibrary;
}  // namespace ardenlume::platform

namespace ardenlume::testing {

class SeededRandom final : public platform::RandomSource {
 public:
  explicit SeededRandom(std::uint32_t seed = 1) : state_(seed) {}
  std::optional<std::vector<std::uint8_t>> bytes(std::size_t count) override;

 private:
  std::uint32_t state_;
};

struct TestEnvironment {
  TestEnvironment();
  ~TestEnvironment();

  std::shared_ptr<platform::VirtualDispatcher> loop;
  std::shared_ptr<platform::Environment> env;
  std::filesystem::path documents;
  // The screens' model and the photo library the test drives.
  std::shared_ptr<platform::HeadlessUserInterface> ui;
  std::shared_ptr<platform::HeadlessPhotoLibrary> photoLibrary;
};

// The repository's resources folder.
[[nodiscard]] std::filesystem::path resourceDirectory();
// ../shared/testdata beside the repository, or empty when it is absent.
[[nodiscard]] std::filesystem::path testdataDirectory();

}  // namespace ardenlume::testing
