#pragma once

namespace ardenlume::platform {

// How many curl client workers are still running. A worker ends on its own
// after its client and sessions are released; nothing waits for it, but a
// test program can, before it exits, so that process exit never cuts a
// worker's clean-up short.
int runningCurlWorkers();

}  // namespace ardenlume::platform
