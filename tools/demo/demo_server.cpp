/*
 * Chooses the server for a run and stores the matching key-exchange key in the kit's
 * configuration. An empty URL starts an embedded sandbox, which lives as long as the returned
 * `DemoServer`, so the caller must hold on to it while the flow runs.
 */
#include "demo_server.hpp"

#include <cstdlib>
#include <iostream>
#include <vector>

#include "ardenlume/ardenlume_configuration.hpp"

namespace ardenlume::demo {
namespace {

// A fresh random key for the embedded sandbox; it is never printed.
std::string randomKey(platform::RandomSource& random) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (auto byte : random.bytes(32).value_or(std::vector<std::uint8_t>(32, 0))) {
    // High half first: byte 0x3F becomes "3f", so 32 bytes give 64 characters.
    key += kHex[byte >> 4];
    key += kHex[byte & 0x0F];
  }
  return key;
}

}  // namespace

std::optional<DemoServer> connectServer(const std::string& url, platform::RandomSource& random,
                                        devkit::SandboxFixture fixture) {
  DemoServer server;
  if (url.empty()) {
    // Set first, because the sandbox is built from this same configured key.
    ArdenlumeConfiguration().keyExchangeKey = randomKey(random);
    server.sandbox = std::make_unique<devkit::SandboxServer>(ArdenlumeConfiguration().keyExchangeKey, std::move(fixture));
    server.url = server.sandbox->url();
    std::cerr << "ardenlume-demo: embedded sandbox at " << server.url << "\n";
    return server;
  }
  const char* key = std::getenv("ARDENLUME_KEY_EXCHANGE_KEY");
  // An empty variable counts as unset.
  if (key == nullptr || *key == '\0') {
    std::cerr << "ardenlume-demo: set ARDENLUME_KEY_EXCHANGE_KEY for " << url << "\n";
    return std::nullopt;
  }
  ArdenlumeConfiguration().keyExchangeKey = key;
  server.url = url;
  return server;
}

}  // namespace ardenlume::demo
