#pragma once
// pcscd for the tests that read through the whole PC/SC stack: a running
// service is used as it is; otherwise `pcscd --foreground --auto-exit` is
// started and stopped again by this object.

#include <sys/types.h>

#include <string>

namespace ardenlume::testing {

class PcscdService {
 public:
  PcscdService() = default;
  ~PcscdService();
  PcscdService(const PcscdService&) = delete;
  PcscdService& operator=(const PcscdService&) = delete;

  // True once pcscd lists a reader whose name starts with `readerPrefix`.
  bool ensureRunning(const std::string& readerPrefix = "Virtual PCD", double seconds = 15);
  [[nodiscard]] bool startedHere() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// The vpcd reader served on the driver's first port.
inline constexpr const char* kVirtualReader = "Virtual PCD 00 00";

}  // namespace ardenlume::testing
