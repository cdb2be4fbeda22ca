#pragma once
// Waiting on the production run loop in tests on real threads: the loop runs
// until a condition holds, looking again every few milliseconds because other
// threads may change it without posting anything. The limit is in minutes: a
// loaded machine slows these tests down without failing them.

#include <chrono>
#include <functional>

#include "ardenlume/platform/main_run_loop.hpp"

namespace ardenlume::testing {

inline bool eventually(platform::MainRunLoop& loop, const std::function<bool()>& condition,
                       std::chrono::minutes limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!loop.runUntil(condition, std::chrono::milliseconds(5))) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
  return true;
}

}  // namespace ardenlume::testing
