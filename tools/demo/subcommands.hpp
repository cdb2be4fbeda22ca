#pragma once
// The demo's subcommands: one file each, named <name>_command.cpp. Each takes
// the arguments after its name and returns the process's exit status.

#include <string>

namespace ardenlume::demo {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  std::string (*usage)();  // the arguments, for the usage text
};

int runPassport(int argc, char** argv);
int runMatch(int argc, char** argv);
int runIdCard(int argc, char** argv);
std::string passportUsage();
std::string matchUsage();
std::string idCardUsage();

}  // namespace ardenlume::demo
