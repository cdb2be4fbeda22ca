// Certificates are always checked: a server is trusted only through a known
// authority, and a self-signed one is refused.

#include <gtest/gtest.h>

#include <fstream>

#include "devkit/test_certificates.hpp"
#include "live_service_fixture.hpp"

namespace ardenlume {
namespace {

// Each test gets its own new authority, written to a file because the client takes its trusted
// authorities as a path. Tests then vary the server's certificate and whether that file is used.
class TlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    authority = devkit::makeCertificateAuthority("Ardenlume Test Authority");
    // The process id keeps test processes that run at the same time from overwriting or removing
    // each other's file.
    caFile = std::filesystem::temp_directory_path() / ("ardenlume-ca-" + std::to_string(::getpid()) + ".pem");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a client reads it.
    std::ofstream(caFile) << authority.certificatePem;
    loop = std::make_shared<platform::MainRunLoop>();
    environment.dispatcher = loop;
    environment.clock = std::make_shared<platform::SystemClock>();
  }
  void TearDown() override { std::filesystem::remove(caFile); }

  // The version check against `server`, trusting the test authority (or the system store).
  ArdenlumeNetworkResult<bool> versionCheck(devkit::ScriptedHttpServer& server, const std::string& host,
                                            bool trustTestAuthority) {
    server.on("/drsVersion", devkit::CannedReply::html("WS Version secure"));
    platform::CurlHttpClientOptions options;
    // Left unset, the client falls back on the system store, which cannot know an authority made
    // moments ago.
    if (trustTestAuthority) options.caFile = caFile;
    environment.http = platform::makeCurlHttpClient(loop, {"Linux", "6.1.0", "x86_64"}, options);
    // Keeps the port, the text after the last colon, and puts the wanted host before it, since the
    // certificate is checked against the host in the address.
    const std::string url = "https://" + host + ":" + server.url().substr(server.url().rfind(':') + 1);
    auto service = APIService::make(ScannerConfiguration(url, "c", std::nullopt), environment).value();
    std::optional<ArdenlumeNetworkResult<bool>> result;
    service.verifyWebService([&](auto r) { result.emplace(std::move(r)); });
    EXPECT_TRUE(loop->runUntil([&] { return result.has_value(); }, std::chrono::minutes(2)));
    return *result;
  }

  devkit::CertificateAuthority authority;
  std::filesystem::path caFile;
  std::shared_ptr<platform::MainRunLoop> loop;
  platform::Environment environment;
};

TEST_F(TlsTest, ServerCertifiedByTheConfiguredAuthorityIsTrustedByNameAndAddress) {
  devkit::ScriptedHttpServer server(devkit::makeServerIdentity(authority));
  // A certificate lists host names and IP addresses as separate kinds of entry, so each needs its
  // own check.
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    auto result = versionCheck(server, host, true);
    ASSERT_TRUE(result.isSuccess()) << host << ": " << result.error().localizedDescription();
  }
}

TEST_F(TlsTest, SelfSignedServerIsRefused) {
  devkit::ScriptedHttpServer server(devkit::makeSelfSignedIdentity());
  // The test authority is trusted here, so the refusal comes from the certificate not being issued
  // by it.
  auto result = versionCheck(server, "localhost", true);
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error().localizedDescription().rfind("Network Error: URLSessionTask failed with error: ", 0), 0u)
      << result.error().localizedDescription();
  EXPECT_EQ(server.requestCount(), 0u) << "nothing is sent to an untrusted server";
}

TEST_F(TlsTest, UnknownAuthorityIsRefusedByTheSystemStore) {
  devkit::ScriptedHttpServer server(devkit::makeServerIdentity(authority));
  // The server is set up as in the first test; only the trust differs, so that alone causes the
  // refusal.
  auto result = versionCheck(server, "localhost", false);
  ASSERT_FALSE(result.isSuccess());
  EXPECT_EQ(result.error().localizedDescription().rfind("Network Error: URLSessionTask failed with error: ", 0), 0u);
}

}  // namespace
}  // namespace ardenlume
