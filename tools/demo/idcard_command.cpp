// `ardenlume-demo idcard`: runs the ID-card flow as a host would.
//
//   (no options)                 a generated Qatar card, front then back,
//                                replayed as camera frames, and the embedded
//                                sandbox server
//   --country QAT|FRA|...        the country the sandbox classifies the card as
//   --sides single|double        --side front|back      --source camera|gallery
//   --front FILE --back FILE     pictures of the two sides instead of generated ones
//   --server URL --client NAME   any verification server; the key-exchange
//                                key is read from ARDENLUME_KEY_EXCHANGE_KEY
//   --ca-file PATH  --out DIR  --verbose
//
// The user's taps (Proceed, OK on the flip prompt) are made as a user would.
// The delegate call is printed as JSON on standard output; progress and the
// kit's log lines go to standard error.

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ardenlume/ardenlume.hpp"
#include "ardenlume/id_card_scanner.hpp"
#include "capture/document_preview_view_controller.hpp"
#include "demo_host.hpp"
#include "document_delegate.hpp"
#include "demo_server.hpp"
#include "devkit/sandbox/sandbox_server.hpp"
#include "devkit/synthetic_document.hpp"
#include "optical_result_json.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/opencv_camera.hpp"
#include "subcommands.hpp"
#include "command_line.hpp"

namespace ardenlume {
namespace {

struct Options {
  std::string country = "QAT";
  IDScanFlow sides = IDScanFlow::doubleSide;
  IDScanSides side = IDScanSides::front;
  ScannerSource source = ScannerSource::camera;
  std::string front, back;
  demo::HostOptions host;
};

demo::CommandLine commandLine(Options& options) {
  demo::CommandLine line;
  line.value("--country", "QAT|FRA|...", options.country)
      .choice("--sides",
              std::vector<std::pair<std::string, IDScanFlow>>{{"single", IDScanFlow::singleSide},
                                                               {"double", IDScanFlow::doubleSide}},
              options.sides)
      .choice("--side",
              std::vector<std::pair<std::string, IDScanSides>>{{"front", IDScanSides::front},
                                                                {"back", IDScanSides::back}},
              options.side);
  demo::declareSource(line, options.source)
      .value("--front", "FILE", options.front)
      .value("--back", "FILE", options.back);
  options.host.declare(line);
  return line;
}

// A generated side held before the camera, written where the camera reads it.
std::optional<std::string> sideFile(const std::string& given, const platform::ImagePtr& card, const char* name) {
  if (!given.empty()) return given;
  devkit::FramePlacement placement;
  placement.frameWidth = 1920;
  placement.frameHeight = 1080;
  placement.documentWidth = 1100;
  const auto path = demo::scratchDirectory("camera") / (std::string(name) + ".png");
  if (!devkit::writeImage(devkit::placeInFrame(card, placement).image, path)) return std::nullopt;
  return path.string();
}

// The user's part: Proceed once a side is classified, OK on the flip prompt
// (turning the card over first, so the camera or library then shows the back).
class DemoUser {
 public:
  DemoUser(demo::DemoEnvironment& host, std::string back) : host_(host), back_(std::move(back)) {}

  void act() {
    auto flow = host_.host->presentedViewController();
    if (!flow) return;
    if (auto alert = std::dynamic_pointer_cast<platform::AlertController>(flow->presentedViewController());
        alert && alert->title == std::optional<std::string>("Attention")) {
      showBack();
      demo::progress("screen: pressed \"OK\" on \"Attention\"");
      alert->pressAction("OK");
      return;
    }
    auto nav = std::dynamic_pointer_cast<platform::NavigationController>(flow);
    auto preview = nav ? std::dynamic_pointer_cast<DocumentPreviewViewController>(nav->topViewController()) : nullptr;
    if (preview && preview != pressed_.lock() && preview->isClassificationDone && !preview->isHiddenProceedButton) {
      pressed_ = preview;
      demo::progress("screen: pressed Proceed");
      preview->proceedAction();
    }
  }

 private:
  void showBack() {
    host_.env->camera = std::make_shared<platform::OpenCvCameraSystem>(
        host_.loop, std::vector{platform::OpenCvCameraSource::parse(back_ + "?fps=15")});
    picture = back_;
  }

  demo::DemoEnvironment& host_;
  std::string back_;
  std::weak_ptr<DocumentPreviewViewController> pressed_;

 public:
  std::string picture;
};

}  // namespace

std::string demo::idCardUsage() {
  Options options;
  return commandLine(options).usage();
}

int demo::runIdCard(int argc, char** argv) {
  Options options;
  const auto line = commandLine(options);
  if (!line.parse(argc, argv) || options.country.empty()) return usageError("idcard", line);
  routeLogToStandardError(options.host.verbose);
  auto host = makeDemoEnvironment(options.host.caFile);
  auto& env = *host.env;

  devkit::SandboxFixture fixture = devkit::SandboxFixture::standard();
  fixture.classifiedCountry = options.country;
  const auto front = sideFile(options.front, devkit::renderIdCardFront(fixture.cardHolder, 8.0), "front");
  const auto back = sideFile(options.back, devkit::renderIdCardBack(fixture.cardHolder, 8.0), "back");
  if (!front || !back) {
    progress("cannot write the generated card");
    return 1;
  }
  const bool backFirst = options.side == IDScanSides::back;
  const std::string first = backFirst ? *back : *front;
  env.camera = std::make_shared<platform::OpenCvCameraSystem>(
      host.loop, std::vector{platform::OpenCvCameraSource::parse(first + "?fps=15")});

  auto server = connectServer(options.host.server, *env.random, fixture);
  if (!server) return 2;

  IDCardScannerConfiguration configuration(server->url, options.host.client, "ID card");
  configuration.scannerSource = options.source;
  configuration.scannerFlow = options.sides;
  configuration.scanSide = options.side;
  auto delegate = std::make_shared<demo::DocumentDelegate>(
      outDirectory(options.host), [](const OpticalResult* optical, const ElectronicResult*) {
    demo::NamedImages images;
    if (optical) {
      images.emplace_back("front", optical->documentImage);
      images.emplace_back("back", optical->documentBackImage);
      images.emplace_back("face", optical->faceImage);
    }
    return images;
  });
  auto scanner = IDCardScanner::make(host.host, configuration, host.env);
  scanner->setDelegate(delegate);
  if (backFirst) scanner->setIssuingState(options.country);

  DemoUser user(host, *back);
  user.picture = first;
  scanner->startScan();
  return runFlow(host, {.code = [&] { return delegate->code; },
                        .picture = [&] { return user.picture; },
                        .eachTurn = [&] { user.act(); },
                        .stop = [&] { scanner->stopScan(); },
                        .limit = std::chrono::seconds(static_cast<long>(2 * ArdenlumeConfiguration().scanTimeout +
                                                                        4 * ArdenlumeConfiguration().networkTimeout() +
                                                                        10))});
}

}  // namespace ardenlume
