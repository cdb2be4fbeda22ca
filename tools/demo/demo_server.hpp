#pragma once
// The verification server a demo subcommand talks to: the one given on the
// command line (with the key-exchange key from ARDENLUME_KEY_EXCHANGE_KEY),
// or an embedded sandbox with a fresh random key.

#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/environment.hpp"
#include "devkit/sandbox/sandbox_server.hpp"

namespace ardenlume::demo {

struct DemoServer {
  std::string url;
  std::unique_ptr<devkit::SandboxServer> sandbox;  // set when embedded
};

// Sets the key-exchange key; nothing (after telling why) when a given
// server has no key in the environment. An embedded sandbox answers from `fixture`.
[[nodiscard]] std::optional<DemoServer> connectServer(
    const std::string& url, platform::RandomSource& random,
    devkit::SandboxFixture fixture = devkit::SandboxFixture::standard());

}  // namespace ardenlume::demo
