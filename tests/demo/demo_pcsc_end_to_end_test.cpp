// `ardenlume-demo passport --pcsc READER` reads the card on a PC/SC reader:
// here the holder's virtual chip in pcscd's vpcd reader, so the whole line
// (demo, kit, libpcsclite, pcscd, vpcd, card) is in the test.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "devkit/sandbox/sandbox_fixture.hpp"
#include "devkit/virtual_chip.hpp"
#include "support/pcsc_stack_test.hpp"

extern char** environ;

namespace ardenlume {
namespace {

// The demo beside this program's folder in the build tree.
std::filesystem::path demoProgram() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tools" / "demo" /
         "ardenlume-demo";
}

struct DemoRun {
  int status = -1;
  std::string out;
  std::string log;  // standard error: progress and the kit's log
};

DemoRun runDemo(const std::vector<std::string>& arguments, const std::filesystem::path& work) {
  const auto outFile = work / "stdout.json";
  std::vector<char*> argv;
  const std::string program = demoProgram().string();
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (work / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  DemoRun run;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  std::ifstream in(outFile);
  run.out.assign(std::istreambuf_iterator<char>(in), {});
  std::ifstream log(work / "stderr.txt");
  run.log.assign(std::istreambuf_iterator<char>(log), {});
  return run;
}

class DemoOnPcsc : public testing::PcscStackTest {};

TEST_F(DemoOnPcsc, ReadsTheHoldersCardThroughPcscd) {
  ASSERT_TRUE(std::filesystem::exists(demoProgram())) << demoProgram();
  const auto lines = devkit::td3Lines(devkit::SandboxFixture::standard().passportHolder);
  auto chip = devkit::makeVirtualChip({.mrz = lines[0] + lines[1]});
  devkit::VpcdCard card(chip);
  ASSERT_TRUE(insert(card));
  const auto work = std::filesystem::temp_directory_path() / ("ardenlume-demo-pcsc-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  const DemoRun run = runDemo(
      {"passport", "--type", "chip", "--pcsc", testing::kVirtualReader, "--out", work.string(), "--verbose"}, work);
  std::filesystem::remove_all(work);
  EXPECT_EQ(run.status, 0);
  const auto json = nlohmann::json::parse(run.out, nullptr, false);
  ASSERT_TRUE(json.is_object()) << run.out;
  EXPECT_EQ(json["finalResult"]["errorCode"], 1) << run.log;
  EXPECT_EQ(json["forgeryResult"]["isActiveAuthenticated"], 1) << run.out;
  EXPECT_GT(card.apdusAnswered(), 10u);  // the card itself was read
}

}  // namespace
}  // namespace ardenlume
