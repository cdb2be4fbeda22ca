/*
 * Looks for a reader by the start of its name, spawns pcscd when none is listed, and polls until
 * one appears or the time runs out. A positive pid_ marks a child that the destructor must
 * terminate and reap; -1 means there is none.
 */
#include "support/pcscd_service.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "platform/icao/pcsc_card_channel.hpp"

extern char** environ;

namespace ardenlume::testing {
namespace {

bool hasReader(const std::string& prefix) {
  for (const auto& name : icao::PcscCardChannel::readers()) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

}  // namespace

PcscdService::~PcscdService() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool PcscdService::ensureRunning(const std::string& readerPrefix, double seconds) {
  if (hasReader(readerPrefix)) return true;
  // A child left from an earlier call that timed out is waited on again, not started twice.
  if (pid_ <= 0) {
    const char* argv[] = {"pcscd", "--foreground", "--auto-exit", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, "pcscd", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      // After a failed spawn the content of pid_ is unspecified, and the destructor must not
      // signal it.
      pid_ = -1;
      return false;
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (hasReader(readerPrefix)) return true;
    int status = 0;
    // WNOHANG returns 0 while the child still runs. Once it is reaped its number may be reused, so
    // pid_ is cleared.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Another pcscd owned the socket and this one left: use that one.
      pid_ = -1;
      return hasReader(readerPrefix);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace ardenlume::testing
