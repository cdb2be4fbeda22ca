#pragma once
// A real service (libcurl client, threaded main run loop) talking to a
// scripted server on 127.0.0.1, for the tests of the transport itself. They
// wait on the main loop for events, in minutes, never for fixed times.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/scanner_configuration.hpp"
#include "devkit/scripted_http_server.hpp"
#include "network/api_service.hpp"
#include "scripted_service_fixture.hpp"

namespace ardenlume::testing {

class LiveServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ArdenlumeConfiguration().resetToDefaults();
    loop = std::make_shared<platform::MainRunLoop>();
    environment.dispatcher = loop;
    environment.clock = std::make_shared<FixedClock>(fixedRequestTime());
    environment.device = {"Linux", "6.1.0-18-amd64", "x86_64"};
    platform::CurlHttpClientOptions options;
    options.languages = {"en-US", "ar"};
    options.app = {"hostapp", "2.4", "com.example.host", "77"};
    environment.http = platform::makeCurlHttpClient(loop, environment.device, options);
  }
  void TearDown() override { ArdenlumeConfiguration().resetToDefaults(); }

  // A service for the scripted server (made after any settings change).
  APIService makeService(const std::string& client = "client-A") {
    ScannerConfiguration configuration(server.url(), client, std::nullopt);
    auto made = APIService::make(configuration, environment);
    EXPECT_TRUE(made.isSuccess());
    return std::move(made).value();
  }

  // Runs the main loop until `done` holds; fails the test after minutes.
  void runUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(loop->runUntil(done, std::chrono::minutes(2))) << "no completion arrived";
  }

  // Waits for one more request through `service`'s session: the session and
  // the main loop keep order, so anything an earlier request still had to
  // deliver has arrived once this returns.
  void drain(const APIService& service) {
    server.on("/drsVersion", devkit::CannedReply::html("WS Version fence"));
    bool done = false;
    service.verifyWebService([&](auto) { done = true; });
    runUntil([&] { return done; });
  }

  devkit::ScriptedHttpServer server;
  std::shared_ptr<platform::MainRunLoop> loop;
  platform::Environment environment;
};

}  // namespace ardenlume::testing
