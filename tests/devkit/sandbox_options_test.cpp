/*
 * Checks that parseSandboxOptions answers with either complete options or one message for the
 * user, held in a variant. Messages are compared word for word, so a change to their text must be
 * made here too. Fixture tests write a temporary JSON file, parse it through the --fixture option
 * and remove it again.
 */
#include "devkit/sandbox/sandbox_options.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace ardenlume::devkit {
namespace {

constexpr const char* kUsage =
    "usage: ARDENLUME_KEY_EXCHANGE_KEY=<key> ardenlume-sandbox [--port N] [--fixture file.json]";

// The process id keeps parallel runs apart, but one name used twice in a process gives the same
// path, so callers remove the file after use.
std::filesystem::path fixtureFile(const std::string& name, const std::string& json) {
  const auto path = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".json");
  // The unnamed stream closes at the end of this statement, so the text is on disk before the path
  // is returned.
  std::ofstream(path) << json;
  return path;
}

TEST(SandboxOptionsTest, PortMustBeAWholeNumberInRange) {
  // A bad value is quoted back to the user, while a missing value or an unknown option gets the
  // usage line.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--port", "abc"}, "--port takes a number from 0 to 65535, not \"abc\""},
      {{"--port", "99999"}, "--port takes a number from 0 to 65535, not \"99999\""},
      {{"--port", "-1"}, "--port takes a number from 0 to 65535, not \"-1\""},
      {{"--port", "12x"}, "--port takes a number from 0 to 65535, not \"12x\""},
      {{"--port", ""}, "--port takes a number from 0 to 65535, not \"\""},
      {{"--port"}, kUsage},
      {{"--verbose"}, kUsage},
  };
  for (const auto& [arguments, problem] : refused) {
    const auto parsed = parseSandboxOptions(arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << problem;
    EXPECT_EQ(std::get<std::string>(parsed), problem);
  }
  // Both ends of the range are accepted, 0 and 65535.
  for (const auto& [text, port] : {std::pair{"8080", 8080}, std::pair{"0", 0}, std::pair{"65535", 65535}}) {
    const auto parsed = parseSandboxOptions({"--port", text});
    ASSERT_TRUE(std::holds_alternative<SandboxOptions>(parsed)) << text;
    EXPECT_EQ(std::get<SandboxOptions>(parsed).port, port);
  }
}

TEST(SandboxOptionsTest, FixtureValuesOfTheWrongShapeRefuseTheFixture) {
  // The cases cover an empty and a two-letter sex, text for a number, a number too large for a
  // double, JSON that is not an object, and JSON cut short.
  for (const std::string json : {R"({"passportHolder":{"sex":""}})", R"({"cardHolder":{"sex":"FM"}})",
                                 R"({"matchScore":"high"})", R"({"matchScore":1e999})", "[1]", "{"}) {
    const auto path = fixtureFile("sandbox-bad", json);
    const auto parsed = parseSandboxOptions({"--fixture", path.string()});
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << json;
    EXPECT_EQ(std::get<std::string>(parsed), "cannot read the fixture " + path.string());
    std::filesystem::remove(path);
  }
  // The letter inside birthDate does not refuse the fixture; sex needs exactly one character.
  const auto path = fixtureFile("sandbox-good", R"({"passportHolder":{"sex":"M","birthDate":"7x0812"}})");
  const auto parsed = parseSandboxOptions({"--fixture", path.string()});
  std::filesystem::remove(path);
  ASSERT_TRUE(std::holds_alternative<SandboxOptions>(parsed));
  EXPECT_EQ(std::get<SandboxOptions>(parsed).fixture.passportHolder.sex, 'M');
}

}  // namespace
}  // namespace ardenlume::devkit
