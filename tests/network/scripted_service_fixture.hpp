#pragma once
// A service on the virtual clock whose requests the test answers itself
// through the scripted HTTP client: no socket, no thread, no deadline.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "network/api_service.hpp"
#include "platform/date_format.hpp"
#include "support/scripted_http_client.hpp"
#include "support/test_environment.hpp"

namespace ardenlume::testing {

class FixedClock final : public platform::Clock {
 public:
  explicit FixedClock(Date now) : now_(now) {}
  [[nodiscard]] Date now() const override { return now_; }

 private:
  Date now_;
};

// 2024-05-31 14:07:09 in the tests' zone (Asia/Qatar, +0300).
inline Date fixedRequestTime() { return *platform::parseDate("2024-05-31 14:07:09", "yyyy-MM-dd HH:mm:ss"); }

class ScriptedServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArdenlumeConfiguration().resetToDefaults();
    http = std::make_shared<ScriptedHttpClient>(t.loop);
    t.env->http = http;
    t.env->clock = std::make_shared<FixedClock>(fixedRequestTime());
  }
  void TearDown() override { ArdenlumeConfiguration().resetToDefaults(); }

  // A service for "https://drs.example.com" (made after any settings change).
  APIService makeService(const std::string& client = "client-A") {
    auto made = APIService::make(ScannerConfiguration(std::string(kAddress), client, std::nullopt), *t.env);
    EXPECT_TRUE(made.isSuccess());
    return std::move(made).value();
  }

  // Answers the next request and delivers its completion.
  ScriptedRequest& answer(long status, const std::string& body,
                          std::optional<std::string> contentType = std::string("text/html")) {
    auto& request = http->next();
    http->respond(request, status, body, std::move(contentType));
    t.loop->runUntilIdle();
    return request;
  }

  static constexpr const char* kAddress = "https://drs.example.com";
  TestEnvironment t;
  std::shared_ptr<ScriptedHttpClient> http;
};

// Collects the completions of one request.
template <typename T>
struct Completions {
  std::vector<ArdenlumeNetworkResult<T>> results;
  bool mainThread = true;
  NetworkCompletion<T> callback(const platform::Dispatcher& dispatcher) {
    return [this, &dispatcher](ArdenlumeNetworkResult<T> result) {
      mainThread = mainThread && dispatcher.isMainThread();
      results.push_back(std::move(result));
    };
  }
  [[nodiscard]] bool arrived() const { return !results.empty(); }
};

}  // namespace ardenlume::testing
