// `ardenlume-demo passport`: reads a passport page through a verification server.
//
//   (no options)                 the embedded sandbox server
//   --server URL --client NAME   any verification server; the
//                                               key-exchange key is read from
//                                               ARDENLUME_KEY_EXCHANGE_KEY
//   [--ca-file PATH] trusts that certificate authority as well as the system's.
//
// It performs the handshake, sends a generated passport page to
// "/ClassifyCropDetectAndScanPassportNew" and prints the result as JSON.

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "devkit/synthetic_document.hpp"
#include "network/api_service.hpp"
#include "network/initialization_api_manager.hpp"
#include "network/passport_scanner_api_manager.hpp"
#include "demo_server.hpp"
#include "optical_result_json.hpp"
#include "subcommands.hpp"

namespace ardenlume {
namespace {

struct Options {
  std::string server;
  std::string client = "ardenlume-demo";
  std::string caFile;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 >= argc) return std::nullopt;
    if (argument == "--server") {
      options.server = argv[++i];
    } else if (argument == "--client") {
      options.client = argv[++i];
    } else if (argument == "--ca-file") {
      options.caFile = argv[++i];
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Runs the main loop until `result` is filled (or the time-out passes).
template <typename T>
std::optional<T> await(platform::MainRunLoop& loop, std::optional<T>& result) {
  loop.runUntil([&] { return result.has_value(); },
                std::chrono::milliseconds(static_cast<long>(ArdenlumeConfiguration().networkTimeout * 1000) + 5000));
  return std::move(result);
}

int fail(const std::string& step, const ArdenlumeError& error) {
  std::cerr << "ardenlume-demo: " << step << " failed (" << error.errorCode() << "): " << error.localizedDescription()
            << "\n";
  return 1;
}

}  // namespace

int demo::runPassport(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: ardenlume-demo passport [--server URL --client NAME] [--ca-file PATH]\n";
    return 2;
  }
  // The result goes to standard output as JSON; keep the kit's info lines out of it.
  ArdenlumeConfiguration().setLogLevel(LogLevel::warning);
  auto environment = platform::makeDefaultEnvironment();
  auto loop = std::static_pointer_cast<platform::MainRunLoop>(environment->dispatcher);
  if (!options->caFile.empty()) {
    platform::CurlHttpClientOptions http;
    http.caFile = options->caFile;
    environment->http = platform::makeCurlHttpClient(loop, environment->device, http);
  }

  auto server = demo::connectServer(options->server, *environment->random);
  if (!server) return 2;
  options->server = server->url;

  auto made = APIService::make(ScannerConfiguration(options->server, options->client, std::nullopt), *environment);
  if (!made.isSuccess()) return fail("service", made.error());
  auto service = std::make_shared<APIService>(std::move(made).value());

  std::optional<ArdenlumeNetworkResult<bool>> version;
  service->verifyWebService([&](auto result) { version.emplace(std::move(result)); });
  auto checked = await(*loop, version);
  if (!checked) return fail("version check", ArdenlumeError::timeOut());
  if (!checked->isSuccess()) return fail("version check", checked->error());

  std::optional<ArdenlumeNetworkResult<std::string>> key;
  InitializationAPIManager{service}.getHMACKey([&](auto result) { key.emplace(std::move(result)); });
  auto flowKey = await(*loop, key);
  if (!flowKey) return fail("key exchange", ArdenlumeError::timeOut());
  if (!flowKey->isSuccess()) return fail("key exchange", flowKey->error());

  const auto page = devkit::renderPassportPage(devkit::DocumentHolder{}, 8);
  std::optional<ArdenlumeNetworkResult<std::shared_ptr<OpticalResult>>> scanned;
  PassportScannerAPIManager{service, nullptr}.scanPassport(page, flowKey->value(),
                                                           [&](auto result) { scanned.emplace(std::move(result)); });
  auto optical = await(*loop, scanned);
  if (!optical) return fail("passport page", ArdenlumeError::timeOut());
  if (!optical->isSuccess()) return fail("passport page", optical->error());

  nlohmann::ordered_json out;
  out["version"] = ardenlumeVersion;
  out["server"] = options->server;
  out["opticalResult"] = demo::toJson(*optical->value());
  std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace ardenlume
