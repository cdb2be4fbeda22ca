/*
 * Builds a table of options through chained calls and reads a command line against it. Each
 * declaring method ends in `add`, which stores the name, the placeholder and a setter that writes
 * straight into the caller's variable; `parse` finds the entry for a word and runs its setter, and
 * `usage` formats the same entries. The setters hold references, so the target variables must stay
 * alive and in place until parsing is done.
 */
#include "command_line.hpp"

#include <iostream>

namespace ardenlume::demo {

CommandLine& CommandLine::add(std::string name, std::string placeholder,
                              std::function<bool(const std::string&)> set, bool valueOptional) {
  options_.push_back({std::move(name), std::move(placeholder), std::move(set), valueOptional});
  return *this;
}

CommandLine& CommandLine::flag(std::string name, bool& target) {
  return add(std::move(name), "", [&target](const std::string&) {
    target = true;
    return true;
  });
}

CommandLine& CommandLine::value(std::string name, std::string placeholder, std::string& target) {
  return add(std::move(name), std::move(placeholder), [&target](const std::string& value) {
    target = value;
    return true;
  });
}

CommandLine& CommandLine::value(std::string name, std::string placeholder, std::optional<std::string>& target) {
  return add(std::move(name), std::move(placeholder), [&target](const std::string& value) {
    target = value;
    return true;
  });
}

CommandLine& CommandLine::optionalValue(std::string name, std::string placeholder,
                                        std::optional<std::string>& target) {
  return add(
      std::move(name), std::move(placeholder),
      [&target](const std::string& value) {
        target = value;
        return true;
      },
      true);
}

bool CommandLine::parse(int argc, char** argv) const {
  // Starts at index 0, so `argv[0]` must already be an option, not the program or subcommand name.
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    const Option* option = nullptr;
    for (const auto& candidate : options_) {
      // The search does not stop at a match: if a name was declared twice, the later entry wins.
      if (candidate.name == argument) option = &candidate;
    }
    if (option == nullptr) return false;
    if (option->valueOptional) {
      // In `--a --b` the word after `--a` starts with `--`, so `--a` gets an empty string and
      // `--b` is left for the next round; in `--a x`, `++i` consumes `x`.
      const bool valueFollows = i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0;
      if (!option->set(valueFollows ? argv[++i] : "")) return false;
      continue;
    }
    if (option->placeholder.empty()) {
      option->set({});
      continue;
    }
    // The bounds test comes first, so `argv[++i]` is read only when a word remains.
    if (i + 1 >= argc || !option->set(argv[++i])) return false;
  }
  return true;
}

std::string CommandLine::usage() const {
  std::string text;
  for (const auto& option : options_) {
    if (!text.empty()) text += ' ';
    std::string value = option.placeholder;
    if (option.valueOptional) value = "[" + value + "]";
    // A flag gives `[--a]`, a required value `[--b N]`, an optional one `[--c [N]]`.
    text += "[" + option.name + (value.empty() ? "" : " " + value) + "]";
  }
  return text;
}

int usageError(const std::string& subcommand, const CommandLine& line) {
  std::cerr << "usage: ardenlume-demo " << subcommand << " " << line.usage() << "\n";
  return 2;
}

CommandLine& declareSource(CommandLine& line, ScannerSource& target) {
  return line.choice("--source",
                     std::vector<std::pair<std::string, ScannerSource>>{{"camera", ScannerSource::camera},
                                                                         {"gallery", ScannerSource::gallery}},
                     target);
}

void HostOptions::declare(CommandLine& line) {
  line.value("--server", "URL", server)
      .value("--client", "NAME", client)
      .value("--ca-file", "PATH", caFile)
      .value("--out", "DIR", out)
      .flag("--verbose", verbose);
}

}  // namespace ardenlume::demo
