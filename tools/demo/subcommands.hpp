#pragma once
// The demo's subcommands: one file each, named <name>_command.cpp. Each takes
// the arguments after its name and returns the process's exit status.

namespace ardenlume::demo {

struct Subcommand {
  const char* name;
  const char* usage;  // the arguments, for the usage text
  int (*run)(int argc, char** argv);
};

int runPassport(int argc, char** argv);
int runMatch(int argc, char** argv);
int runIdCard(int argc, char** argv);

}  // namespace ardenlume::demo
