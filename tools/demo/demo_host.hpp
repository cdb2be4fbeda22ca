#pragma once
// What every demo subcommand needs to host a flow on this machine: log lines
// and progress on standard error, a headless screen model that lays out each
// screen and answers guidance alerts, HTTP that reports each server call,
// and a temporary resources folder with the master list of choice.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/platform/ui.hpp"
#include "command_line.hpp"

namespace ardenlume::platform {
class HeadlessUserInterface;
}

namespace ardenlume::demo {

// One progress line on standard error.
void progress(const std::string& line);

// The kit's log lines go to standard error; `verbose` prints every level,
// otherwise warnings and errors only.
void routeLogToStandardError(bool verbose);

// The default environment with the decorations above. The returned host
// screen is the window's root; keep it for as long as the flow runs.
struct DemoEnvironment {
  std::shared_ptr<platform::Environment> env;
  std::shared_ptr<platform::MainRunLoop> loop;
  std::shared_ptr<platform::HeadlessUserInterface> screens;
  std::shared_ptr<platform::ViewController> host;
};
[[nodiscard]] DemoEnvironment makeDemoEnvironment(std::optional<std::string> caFile);

// A copy of the kit's resources in a temporary folder whose master list is
// `masterListPem`, made the environment's resources; nothing on failure.
std::optional<std::filesystem::path> useResourcesWithMasterList(platform::Environment& env,
                                                               const std::string& masterListPem);

// Runs the main loop until `done()` or until `limit` has passed, answering
// the photo library with `picture()` when it asks and calling `eachTurn`
// between turns (the user's taps); then calls `stop` and lets the loop settle.
// The exit status: 0 when `code()` is 1, 1 otherwise or when nothing came.
struct FlowRun {
  std::function<std::optional<std::int64_t>()> code;
  std::function<std::string()> picture;
  std::function<void()> eachTurn = [] {};
  std::function<void()> stop;
  std::chrono::seconds limit;
};
int runFlow(DemoEnvironment& host, const FlowRun& run);

// A scratch folder for this run, inside one folder made for the run alone.
[[nodiscard]] std::filesystem::path scratchDirectory(const std::string& name);

// At the end of a run, removes its scratch folders but an "out" holding the
// images saved without --out: their paths were printed for the user to open.
class ScratchCleanup {
 public:
  ScratchCleanup() = default;
  ScratchCleanup(const ScratchCleanup&) = delete;
  ScratchCleanup& operator=(const ScratchCleanup&) = delete;
  ~ScratchCleanup();
};

// Where the received images go: --out, or else a scratch folder.
[[nodiscard]] std::filesystem::path outDirectory(const HostOptions& options);

}  // namespace ardenlume::demo
