/*
 * Finds the chip reference files under the shared test data and reads them, giving empty results
 * when they are absent so that tests can tell there is nothing to check.
 */
#include "support/emrtd_reference.hpp"

#include "ardenlume/platform/files.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::testing {

std::filesystem::path emrtdReferenceDirectory() {
  const auto base = testdataDirectory();
  if (base.empty()) return {};
  std::error_code ec;
  const auto dir = base / "emrtd";
  // One known file stands for the whole set. With an error code, exists returns false on failure
  // and does not throw.
  return std::filesystem::exists(dir / "bsi" / "EF.SOD.bin", ec) ? dir : std::filesystem::path();
}

std::vector<std::uint8_t> readEmrtdReferenceFile(const std::string& relative) {
  const auto dir = emrtdReferenceDirectory();
  if (dir.empty()) return {};
  return platform::LocalFileSystem(dir, dir).readFile(dir / relative).value_or(std::vector<std::uint8_t>());
}

}  // namespace ardenlume::testing
