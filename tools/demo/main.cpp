// The example host: `ardenlume-demo <subcommand> [options]`. Without a
// subcommand it runs "passport" with its defaults.

#include <cstring>
#include <iostream>
#include <iterator>

#include "subcommands.hpp"

namespace {

using ardenlume::demo::Subcommand;

constexpr Subcommand kSubcommands[] = {
    {"passport",
     "[--type optical|electronic|auto|chip] [--source camera|gallery] [--frames DIR|--video FILE|--image FILE] "
     "[--chip DIR] [--server URL --client NAME] [--ca-file PATH] [--out DIR] [--verbose]",
     ardenlume::demo::runPassport},
    {"match",
     "[--media photo|video] [--enroll ID] [--icao] [--liveness] [--selfie FILE|--video FILE] [--reference FILE] "
     "[--server URL --client NAME] [--out DIR]",
     ardenlume::demo::runMatch},
    {"idcard",
     "[--country QAT|FRA|...] [--sides single|double] [--side front|back] [--source camera|gallery] "
     "[--front FILE --back FILE] [--server URL --client NAME] [--ca-file PATH] [--out DIR] [--verbose]",
     ardenlume::demo::runIdCard},
};

int usage() {
  std::cerr << "usage:\n";
  for (const auto& command : kSubcommands) std::cerr << "  ardenlume-demo " << command.name << " " << command.usage << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) return usage();
    return kSubcommands[0].run(argc - 1, argv + 1);
  }
  for (const auto& command : kSubcommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 2, argv + 2);
  }
  std::cerr << "ardenlume-demo: unknown subcommand " << argv[1] << "\n";
  return usage();
}
