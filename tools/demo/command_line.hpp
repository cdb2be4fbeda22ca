#pragma once
// A subcommand's options, declared once: the parser and the usage text come
// from the same table, so the two cannot drift apart.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ardenlume/enums.hpp"

namespace ardenlume::demo {

class CommandLine {
 public:
  // `--name` on its own.
  CommandLine& flag(std::string name, bool& target);
  // `--name VALUE`; `placeholder` stands for the value in the usage text.
  CommandLine& value(std::string name, std::string placeholder, std::string& target);
  CommandLine& value(std::string name, std::string placeholder, std::optional<std::string>& target);
  // `--name` or `--name VALUE` (a next word that is not an option): `target`
  // is the value, or empty when the option came alone.
  CommandLine& optionalValue(std::string name, std::string placeholder, std::optional<std::string>& target);
  // `--name a|b|c`: only the listed words are accepted.
  template <typename T>
  CommandLine& choice(std::string name, std::vector<std::pair<std::string, T>> choices, T& target) {
    std::string words;
    for (const auto& entry : choices) words += (words.empty() ? "" : "|") + entry.first;
    return add(std::move(name), std::move(words), [choices = std::move(choices), &target](const std::string& word) {
      for (const auto& [candidate, chosen] : choices) {
        if (candidate == word) {
          target = chosen;
          return true;
        }
      }
      return false;
    });
  }

  // False on an unknown option, a missing value or a word not in a choice.
  [[nodiscard]] bool parse(int argc, char** argv) const;
  // "[--a] [--b VALUE] ...", in declaration order.
  [[nodiscard]] std::string usage() const;

 private:
  struct Option {
    std::string name;
    std::string placeholder;  // empty for a flag
    std::function<bool(const std::string&)> set;
    bool valueOptional = false;
  };
  CommandLine& add(std::string name, std::string placeholder, std::function<bool(const std::string&)> set,
                   bool valueOptional = false);

  std::vector<Option> options_;
};

// The end of a run whose command line is wrong: "usage: ardenlume-demo
// <subcommand> <usage>" on standard error, and exit status 2.
int usageError(const std::string& subcommand, const CommandLine& line);

// `--source camera|gallery`: where a document flow takes its pictures from.
CommandLine& declareSource(CommandLine& line, ScannerSource& target);

// What every subcommand accepts about the server, the output and the log.
struct HostOptions {
  std::string server;
  std::string client = "ardenlume-demo";
  std::optional<std::string> caFile;
  std::string out;
  bool verbose = false;

  void declare(CommandLine& line);
};

}  // namespace ardenlume::demo
