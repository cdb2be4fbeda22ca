// A curl client's worker thread ends once the client and its sessions are
// released. The programs on real sockets wait for the workers at the end, so
// process exit never cuts a worker's clean-up (and its TLS state) short.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "platform/curl_workers.hpp"

namespace ardenlume {
namespace {

bool workersEnd(std::chrono::minutes limit = std::chrono::minutes(2)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (platform::runningCurlWorkers() > 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class CurlWorkersEnd : public ::testing::Environment {
 public:
  void TearDown() override { EXPECT_TRUE(workersEnd()) << platform::runningCurlWorkers() << " still running"; }
};

[[maybe_unused]] const auto* const kWaitForWorkers = ::testing::AddGlobalTestEnvironment(new CurlWorkersEnd);

TEST(CurlWorkerTest, EndsWhenTheClientAndItsSessionsAreReleased) {
  ASSERT_TRUE(workersEnd());
  auto loop = std::make_shared<platform::MainRunLoop>();
  auto client = platform::makeCurlHttpClient(loop, {"Linux", "6.1.0", "x86_64"});
  auto session = client->makeSession({});
  EXPECT_EQ(platform::runningCurlWorkers(), 1);
  client.reset();
  EXPECT_EQ(platform::runningCurlWorkers(), 1) << "a live session keeps the worker";
  session.reset();
  EXPECT_TRUE(workersEnd());
}

}  // namespace
}  // namespace ardenlume
