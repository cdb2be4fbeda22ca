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

#include "devkit/sandbox/sandbox_options.hpp"
#include "devkit/sandbox/sandbox_server.hpp"

int main(int argc, char** argv) {
  using namespace ardenlume::devkit;
  auto parsed = parseSandboxOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "ardenlume-sandbox: " << *problem << "\n";
    return 2;
  }
  auto& options = std::get<SandboxOptions>(parsed);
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
    SandboxServer server(key, std::move(options.fixture), options.port);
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
