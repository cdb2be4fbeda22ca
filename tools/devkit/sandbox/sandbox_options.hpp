#pragma once
// The command line of ardenlume-sandbox: [--port N] [--fixture file.json].

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "devkit/sandbox/sandbox_fixture.hpp"

namespace ardenlume::devkit {

struct SandboxOptions {
  std::uint16_t port = 0;  // 0: any free port
  SandboxFixture fixture;
};

// The options, or the one-line reason they are unusable.
[[nodiscard]] std::variant<SandboxOptions, std::string> parseSandboxOptions(const std::vector<std::string>& arguments);

}  // namespace ardenlume::devkit
