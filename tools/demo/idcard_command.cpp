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
#include <iostream>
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

namespace ardenlume {
namespace {

struct Options {
  std::string country = "QAT";
  IDScanFlow sides = IDScanFlow::doubleSide;
  IDScanSides side = IDScanSides::front;
  ScannerSource source = ScannerSource::camera;
  std::string front, back;
  std::string server;
  std::string client = "ardenlume-demo";
  std::optional<std::string> caFile;
  std::string out;
  bool verbose = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 0; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string value = argv[++i];
    if (argument == "--country" && !value.empty()) {
      options.country = value;
    } else if (argument == "--sides" && (value == "single" || value == "double")) {
      options.sides = value == "single" ? IDScanFlow::singleSide : IDScanFlow::doubleSide;
    } else if (argument == "--side" && (value == "front" || value == "back")) {
      options.side = value == "front" ? IDScanSides::front : IDScanSides::back;
    } else if (argument == "--source" && (value == "camera" || value == "gallery")) {
      options.source = value == "camera" ? ScannerSource::camera : ScannerSource::gallery;
    } else if (argument == "--front") {
      options.front = value;
    } else if (argument == "--back") {
      options.back = value;
    } else if (argument == "--server") {
      options.server = value;
    } else if (argument == "--client") {
      options.client = value;
    } else if (argument == "--ca-file") {
      options.caFile = value;
    } else if (argument == "--out") {
      options.out = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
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

int demo::runIdCard(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: ardenlume-demo idcard [--country QAT|FRA|...] [--sides single|double] [--side front|back]\n"
                 "         [--source camera|gallery] [--front FILE --back FILE] [--server URL --client NAME]\n"
                 "         [--ca-file PATH] [--out DIR] [--verbose]\n";
    return 2;
  }
  routeLogToStandardError(options->verbose);
  auto host = makeDemoEnvironment(options->caFile);
  auto& env = *host.env;

  devkit::SandboxFixture fixture = devkit::SandboxFixture::standard();
  fixture.classifiedCountry = options->country;
  const auto front = sideFile(options->front, devkit::renderIdCardFront(fixture.cardHolder, 8.0), "front");
  const auto back = sideFile(options->back, devkit::renderIdCardBack(fixture.cardHolder, 8.0), "back");
  if (!front || !back) {
    progress("cannot write the generated card");
    return 1;
  }
  const bool backFirst = options->side == IDScanSides::back;
  const std::string first = backFirst ? *back : *front;
  env.camera = std::make_shared<platform::OpenCvCameraSystem>(
      host.loop, std::vector{platform::OpenCvCameraSource::parse(first + "?fps=15")});

  auto server = connectServer(options->server, *env.random, fixture);
  if (!server) return 2;
  options->server = server->url;

  IDCardScannerConfiguration configuration(options->server, options->client, "ID card");
  configuration.scannerSource = options->source;
  configuration.scannerFlow = options->sides;
  configuration.scanSide = options->side;
  const std::filesystem::path out = options->out.empty() ? scratchDirectory("out") : std::filesystem::path(options->out);
  auto delegate = std::make_shared<demo::DocumentDelegate>(
      out, [](const OpticalResult* optical, const ElectronicResult*) {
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
  if (backFirst) scanner->setIssuingState(options->country);

  DemoUser user(host, *back);
  user.picture = first;
  auto library = std::dynamic_pointer_cast<platform::HeadlessPhotoLibrary>(env.photoLibrary);
  scanner->startScan();
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::seconds(static_cast<long>(2 * ArdenlumeConfiguration().scanTimeout +
                                                               4 * ArdenlumeConfiguration().networkTimeout + 10));
  while (!delegate->code && std::chrono::steady_clock::now() < deadline) {
    host.loop->runUntil([&] { return delegate->code.has_value(); }, std::chrono::milliseconds(100));
    user.act();
    if (library && library->isAsking()) {
      progress("photo library: picked " + user.picture);
      library->pickImageFile(user.picture);
    }
  }
  scanner->stopScan();
  host.loop->runUntil([] { return false; }, std::chrono::milliseconds(50));
  if (!delegate->code) {
    progress("the flow did not finish");
    return 1;
  }
  return *delegate->code == 1 ? 0 : 1;
}

}  // namespace ardenlume
