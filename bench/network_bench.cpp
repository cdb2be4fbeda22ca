// A signed request round trip through the kit's client (signing, JSON body,
// session queue, validation, decoding, completion on the main loop) against a
// plain libcurl POST of the same body and headers, both to the local sandbox.
// Prints the ratio of the two after the runs.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <iostream>
#include <map>

#include "ardenlume/ardenlume_configuration.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "devkit/sandbox/sandbox_server.hpp"
#include "devkit/synthetic_document.hpp"
#include "network/api_service.hpp"
#include "network/initialization_api_manager.hpp"

namespace {

using namespace ardenlume;

// Both benchmarks draw on one shared Setup, which starts the sandbox, builds the service and
// fetches a flow key before any timing begins. They then send the same fields to the same path,
// once through the service with its run loop and once through a bare curl handle. A reporter
// derived from the console one notes the mean time of each benchmark, and main divides the two
// when both have run.
constexpr const char* kExchangeKey = "3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f708192a3b4c5d6e7f8091a2b";
constexpr const char* kPath = "/ClassifyCropDetectAndScanPassportNew";

// One sandbox, one service and one flow key for the whole run.
struct Setup {
  // The order matters: the sandbox must exist before its address is used, and the loop before the
  // HTTP client that is given it. The sandbox and the configuration receive the same exchange key,
  // since the key request needs both sides to agree.
  Setup() : sandbox(kExchangeKey) {
    ArdenlumeConfiguration().keyExchangeKey = kExchangeKey;
    loop = std::make_shared<platform::MainRunLoop>();
    environment.dispatcher = loop;
    environment.clock = std::make_shared<platform::SystemClock>();
    environment.http = platform::makeCurlHttpClient(loop, platform::DeviceInfo::current());
    service = std::make_shared<APIService>(
        APIService::make(ScannerConfiguration(sandbox.url(), "bench", std::nullopt), environment).value());
    std::optional<ArdenlumeNetworkResult<std::string>> key;
    InitializationAPIManager{service}.getHMACKey([&](auto r) { key.emplace(std::move(r)); });
    // The reply is delivered through this loop, so the loop has to be run here for the key to
    // arrive; it waits at most 10 seconds.
    loop->runUntil([&] { return key.has_value(); }, std::chrono::seconds(10));
    flowKey = key->value();
    const auto page = devkit::renderPassportPage(devkit::DocumentHolder{}, 6);
    fields = makeRequestFields({APIService::imageFieldText(page), "bench", "2024-05-31 14:07:09", "+0300"});
  }

  // Declared first, so it is built before the members that talk to it and destroyed after them.
  devkit::SandboxServer sandbox;
  std::shared_ptr<platform::MainRunLoop> loop;
  platform::Environment environment;
  std::shared_ptr<APIService> service;
  std::string flowKey;
  RequestFields fields;
};

Setup& setup() {
  static Setup instance;
  return instance;
}

void BM_SignedRequestRoundTrip(benchmark::State& state) {
  auto& s = setup();
  for (auto _ : state) {
    // Empty until the completion has run, which is what the loop waits for. No answer within 10
    // seconds counts as a failure, like a reply whose status is not true.
    std::optional<bool> ok;
    s.service->sendSignedRequest<MRZDetailResponse>(kPath, s.fields, canonicalText(s.fields), s.flowKey,
                                                    [&](auto r) { ok = r.isSuccess() && r.value().status == "true"; });
    s.loop->runUntil([&] { return ok.has_value(); }, std::chrono::seconds(10));
    if (!ok.value_or(false)) state.SkipWithError("request failed");
  }
  // Counts the request body only, as the plain benchmark does, so the two throughput figures are
  // comparable.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonBody(s.fields).size()));
}
BENCHMARK(BM_SignedRequestRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// libcurl may deliver one reply in several pieces, so each is appended. Returning anything other
// than the size received would make it abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

void BM_PlainCurlPost(benchmark::State& state) {
  auto& s = setup();
  const std::string body = jsonBody(s.fields);
  const std::string url = s.service->endpoint(kPath);
  curl_slist* headers = nullptr;
  // Signing is done once, ahead of the loop, so the plain time holds no signing cost.
  // curl_slist_append copies the string, so the temporary may go.
  for (const auto& [name, value] : signedHeaders(hmac(canonicalText(s.fields), HMACAlgorithm::sha256, s.flowKey))) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // A header name without a value removes the Expect header that libcurl may add to larger posts,
  // and with it the wait for a 100 Continue reply.
  headers = curl_slist_append(headers, "Expect:");
  // One handle serves all iterations, which lets libcurl reuse its connection.
  CURL* easy = curl_easy_init();
  std::string reply;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  // libcurl keeps only the pointer, so body must outlive the transfers.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &reply);
  for (auto _ : state) {
    reply.clear();
    if (curl_easy_perform(easy) != CURLE_OK || reply.find("\"Status\":\"true\"") == std::string::npos) {
      state.SkipWithError("request failed");
    }
  }
  curl_easy_cleanup(easy);
  curl_slist_free_all(headers);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_PlainCurlPost)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Keeps the mean time per iteration of each benchmark for the closing ratio.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // Aggregate rows such as means are skipped, and the iteration test guards the division: 0.5
      // s over 1000 iterations is stored as 0.0005.
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // The /real_time suffix comes from UseRealTime in the registrations. If that is dropped or a
  // benchmark is filtered out, the lookup misses and no ratio is printed.
  const auto signedRun = reporter.seconds.find("BM_SignedRequestRoundTrip/real_time");
  const auto plainRun = reporter.seconds.find("BM_PlainCurlPost/real_time");
  if (signedRun != reporter.seconds.end() && plainRun != reporter.seconds.end() && plainRun->second > 0) {
    std::cout << "signed round trip / plain libcurl POST = " << signedRun->second / plainRun->second << "\n";
  }
  return 0;
}
