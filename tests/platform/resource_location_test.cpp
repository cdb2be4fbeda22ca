/*
 * Checks how the kit finds its resource folder: by searching upwards from the path of a loaded
 * binary, or from an environment variable that takes precedence. The tests build small install
 * trees in a scratch folder, where one-byte files stand for the binaries because the search goes
 * by location.
 */
#include "platform/resource_location.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace ardenlume::platform {
namespace {

namespace fs = std::filesystem;

class ResourceLocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("ardenlume-resources-" + std::to_string(::getpid()));
    // A tree left by an earlier test or run under the same process id could make a search succeed
    // wrongly.
    fs::remove_all(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path touch(const fs::path& relative) {
    const fs::path file = root_ / relative;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
  }

  fs::path root_;
};

TEST_F(ResourceLocationTest, FoundAboveTheLoadedFileWhereverTheInstallIs) {
  struct Case {
    const char* name;
    const char* binary;     // relative to the scratch root
    const char* resources;  // created folder, or nullptr for none
    const char* expected;   // relative to the scratch root, or nullptr
  };
  // Each case has its own top folder, so one case's resources cannot be found from another. The
  // cases also bracket the search depth: from `opt/lib/x86_64-linux-gnu` the folder holding
  // `share` is two levels up and is found, while from `deep/a/b/c` it is three up and is not.
  const std::vector<Case> cases = {
      {"library in lib", "moved/lib/libardenlume.so", "moved/share/ardenlume/resources",
       "moved/share/ardenlume/resources"},
      {"library in lib/<arch>", "opt/lib/x86_64-linux-gnu/libardenlume.so", "opt/share/ardenlume/resources",
       "opt/share/ardenlume/resources"},
      {"program in the build tree", "build/tests/area_tests", "build/share/ardenlume/resources",
       "build/share/ardenlume/resources"},
      {"nothing installed", "bare/lib/libardenlume.so", nullptr, nullptr},
      {"too far above", "deep/a/b/c/libardenlume.so", "deep/share/ardenlume/resources", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path binary = touch(c.binary);
    if (c.resources != nullptr) fs::create_directories(root_ / c.resources);
    const auto found = resourcesNear(binary);
    if (c.expected == nullptr) {
      EXPECT_FALSE(found.has_value());
    } else {
      ASSERT_TRUE(found.has_value());
      // Both sides are normalised, since the found path may contain `..` or the temporary folder
      // may be reached through a symbolic link.
      EXPECT_EQ(fs::weakly_canonical(*found), fs::weakly_canonical(root_ / c.expected));
    }
  }
}

TEST_F(ResourceLocationTest, EnvironmentVariableOverrides) {
  const char* before = std::getenv("ARDENLUME_RESOURCES");
  // Copied, because `setenv` may invalidate the pointer that `getenv` returned.
  const std::string saved = before != nullptr ? before : "";
  ::setenv("ARDENLUME_RESOURCES", "/somewhere/else", 1);
  // Not fatal, so that the variable is restored for later tests even when this check fails.
  EXPECT_EQ(kitResourceDirectory(), fs::path("/somewhere/else"));
  if (before != nullptr) {
    ::setenv("ARDENLUME_RESOURCES", saved.c_str(), 1);
  } else {
    ::unsetenv("ARDENLUME_RESOURCES");
  }
}

}  // namespace
}  // namespace ardenlume::platform
