// ardenlume-sandbox: a local verification server for development.
//
//   ARDENLUME_KEY_EXCHANGE_KEY=<key> ardenlume-sandbox [--port N] [--fixture file.json]
//
// Listens on 127.0.0.1 only, prints the address it serves, and runs until
// interrupted. The key-exchange key comes from the environment only.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devkit/sandbox/sandbox_server.hpp"

int main(int argc, char** argv) {
  using namespace ardenlume::devkit;
  std::uint16_t port = 0;
  std::optional<SandboxFixture> fixture = SandboxFixture::standard();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--port" && i + 1 < argc) {
      port = static_cast<std::uint16_t>(std::stoi(argv[++i]));
    } else if (argument == "--fixture" && i + 1 < argc) {
      fixture = SandboxFixture::load(argv[++i]);
      if (!fixture) {
        std::cerr << "ardenlume-sandbox: cannot read the fixture " << argv[i] << "\n";
        return 2;
      }
    } else {
      std::cerr << "usage: ARDENLUME_KEY_EXCHANGE_KEY=<key> ardenlume-sandbox [--port N] [--fixture file.json]\n";
      return 2;
    }
  }
  const char* key = std::getenv("ARDENLUME_KEY_EXCHANGE_KEY");
  if (key == nullptr || *key == '\0') {
    std::cerr << "ardenlume-sandbox: set ARDENLUME_KEY_EXCHANGE_KEY to the key clients sign \"/GetKey\" with\n";
    return 2;
  }

  // Wait for the end signal on this thread; the server threads never see it.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    SandboxServer server(key, std::move(*fixture), port);
    std::cout << "ardenlume-sandbox listening on " << server.url() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    std::cout << "ardenlume-sandbox stopped after " << server.calls().size() << " calls" << std::endl;
  } catch (const std::exception& error) {
    std::cerr << "ardenlume-sandbox: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
