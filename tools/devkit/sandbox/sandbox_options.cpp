/*
 * Turns the argument list into a port and a fixture, stopping with a message at the first argument
 * it cannot use. Options may come in any order, and a repeated one replaces the earlier value.
 */
#include "devkit/sandbox/sandbox_options.hpp"

#include <charconv>

namespace ardenlume::devkit {
namespace {

// The whole text as a port number: digits only, 0 to 65535.
std::optional<std::uint16_t> portNumber(const std::string& text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // "80a" stops before the end, "-1" is no unsigned number, and 70000 parses but exceeds the
  // range.
  if (text.empty() || error != std::errc() || stop != end || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

std::variant<SandboxOptions, std::string> parseSandboxOptions(const std::vector<std::string>& arguments) {
  SandboxOptions options{0, SandboxFixture::standard()};
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // An option that comes last without its value falls through to the usage text.
    const bool hasValue = i + 1 < arguments.size();
    if (argument == "--port" && hasValue) {
      const auto port = portNumber(arguments[++i]);
      // The index has already moved on, so this quotes the value, not the option.
      if (!port) return "--port takes a number from 0 to 65535, not \"" + arguments[i] + "\"";
      options.port = *port;
    } else if (argument == "--fixture" && hasValue) {
      auto fixture = SandboxFixture::load(arguments[++i]);
      if (!fixture) return "cannot read the fixture " + arguments[i];
      options.fixture = std::move(*fixture);
    } else {
      return "usage: ARDENLUME_KEY_EXCHANGE_KEY=<key> ardenlume-sandbox [--port N] [--fixture file.json]";
    }
  }
  return options;
}

}  // namespace ardenlume::devkit
