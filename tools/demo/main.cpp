// The example host: `ardenlume-demo <subcommand> [options]`. Without a
// subcommand it runs "passport" with its defaults.

#include <cstring>
#include <iostream>
#include <iterator>

#include "demo_host.hpp"
#include "subcommands.hpp"

namespace {

using ardenlume::demo::Subcommand;

// The first entry is the default: main runs it when no subcommand is named, so passport has to
// stay in front.
constexpr Subcommand kSubcommands[] = {
    {"passport", ardenlume::demo::runPassport, ardenlume::demo::passportUsage},
    {"match", ardenlume::demo::runMatch, ardenlume::demo::matchUsage},
    {"idcard", ardenlume::demo::runIdCard, ardenlume::demo::idCardUsage},
};

int usage() {
  std::cerr << "usage:\n";
  for (const auto& command : kSubcommands) std::cerr << "  ardenlume-demo " << command.name << " " << command.usage() << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Declared before anything else, so it is destroyed only after the subcommand has returned.
  const ardenlume::demo::ScratchCleanup cleanup;
  if (argc < 2 || argv[1][0] == '-') {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage();
    // Only the program name is skipped here, so a leading option such as `--type` still reaches
    // runPassport; the named case below skips the subcommand's name as well.
    return kSubcommands[0].run(argc - 1, argv + 1);
  }
  for (const auto& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  std::cerr << "ardenlume-demo: unknown subcommand " << argv[1] << "\n";
  return usage();
}
