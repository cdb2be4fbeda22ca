// `ardenlume-demo passport`: runs the passport flow as a host would.
//
//   (no options)                 a generated passport page replayed as camera
//                                frames, a chip of the same holder, and the
//                                embedded sandbox server
//   --type optical|electronic|auto|chip   --source camera|gallery
//   --frames DIR | --video FILE | --image FILE   what the camera sees (or the
//                                picture chosen from the photo library)
//   --chip DIR                   the chip's files (COM, DGs, SOD) and, when
//                                present, masterList.pem
//   --pcsc [READER]              reads a real card through pcscd, on READER or
//                                on the first reader with a card (passive
//                                authentication against the kit's master list
//                                and the sandbox holder's signer);
//                                otherwise the chip of the same holder is a
//                                virtual chip answering the reader in process
//   --server URL --client NAME   any verification server; the key-exchange
//                                key is read from ARDENLUME_KEY_EXCHANGE_KEY
//   --ca-file PATH               trusts that certificate authority as well
//   --out DIR                    where the received images are saved
//   --verbose                    every log line (on standard error)
//
// The delegate call is printed as JSON on standard output; progress and the
// kit's log lines go to standard error.

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/ardenlume.hpp"
#include "ardenlume/passport_scanner.hpp"
#include "capture/device_model.hpp"
#include "demo_host.hpp"
#include "document_delegate.hpp"
#include "demo_server.hpp"
#include "devkit/chip_fixture.hpp"
#include "devkit/fixture_chip_reader.hpp"
#include "devkit/synthetic_document.hpp"
#include "devkit/virtual_chip.hpp"
#include "optical_result_json.hpp"
#include "platform/date_format.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/icao/icao_chip_reader.hpp"
#include "platform/icao/pcsc_card_channel.hpp"
#include "platform/opencv_camera.hpp"
#include "subcommands.hpp"
#include "command_line.hpp"

namespace ardenlume {
namespace {

struct Options {
  PassportScanningType type = PassportScanningType::electronic;
  ScannerSource source = ScannerSource::camera;
  std::string frames, video, image, chip;
  std::optional<std::string> pcsc;  // empty: the first reader with a card
  demo::HostOptions host;
};

demo::CommandLine commandLine(Options& options) {
  demo::CommandLine line;
  line.choice("--type",
              std::vector<std::pair<std::string, PassportScanningType>>{{"optical", PassportScanningType::optical},
                                                                         {"electronic", PassportScanningType::electronic},
                                                                         {"auto", PassportScanningType::automatic},
                                                                         {"chip", PassportScanningType::chip}},
              options.type);
  demo::declareSource(line, options.source)
      .value("--frames", "DIR", options.frames)
      .value("--video", "FILE", options.video)
      .value("--image", "FILE", options.image)
      .value("--chip", "DIR", options.chip)
      .optionalValue("--pcsc", "READER", options.pcsc);
  options.host.declare(line);
  return line;
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The camera's source: the frames of a folder (in name order), a video, one
// image, or else the generated page held before the camera.
std::optional<std::string> cameraSource(const Options& options, const std::filesystem::path& page) {
  if (!options.video.empty()) return options.video + "?sensor=portrait";
  if (!options.image.empty()) return options.image + "?fps=15&sensor=portrait";
  if (options.frames.empty()) return page.string() + "?fps=15&sensor=portrait";
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(options.frames, ec)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  if (files.empty()) return std::nullopt;
  std::sort(files.begin(), files.end());
  const auto dir = demo::scratchDirectory("frames");
  const auto extension = files.front().extension().string();
  for (std::size_t i = 0; i < files.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04zu", i);
    std::filesystem::copy_file(files[i], dir / (name + extension), std::filesystem::copy_options::overwrite_existing,
                               ec);
  }
  return (dir / ("frame_%04d" + extension)).string() + "?fps=15&sensor=portrait";
}

// Nothing when pcscd knows the reader asked for (or, without a name, any
// reader); otherwise why not.
std::optional<std::string> pcscReaderProblem(const std::string& name) {
  const auto readers = icao::PcscCardChannel::readers();
  std::string known;
  for (const auto& reader : readers) {
    if (reader == name) return std::nullopt;
    known += (known.empty() ? "\"" : ", \"") + reader + "\"";
  }
  if (name.empty() && !readers.empty()) return std::nullopt;
  const std::string listed = readers.empty() ? "pcscd lists no readers (is pcscd running?)" : "pcscd lists " + known;
  return name.empty() ? listed : "no PC/SC reader named \"" + name + "\"; " + listed;
}

}  // namespace

std::string demo::passportUsage() {
  Options options;
  return commandLine(options).usage();
}

int demo::runPassport(int argc, char** argv) {
  Options options;
  const auto line = commandLine(options);
  if (!line.parse(argc, argv)) return usageError("passport", line);
  if (options.pcsc && !options.chip.empty()) {
    std::cerr << "ardenlume-demo passport: --pcsc reads a card, --chip reads files; give one of them\n";
    return 2;
  }
  if (options.pcsc) {
    if (auto problem = pcscReaderProblem(*options.pcsc)) {
      std::cerr << "ardenlume-demo passport: " << *problem << "\n";
      return 2;
    }
  }
  routeLogToStandardError(options.host.verbose);
  auto host = makeDemoEnvironment(options.host.caFile);
  auto& env = *host.env;
  // This machine's architecture name would read as a phone simulator, which has no chip reader.
  if (deviceModel(env.device.modelIdentifier) == DeviceModel::simulator) {
    env.device.modelIdentifier = "desktop-" + env.device.modelIdentifier;
  }

  // The holder printed on the page is the one in the chip and in the sandbox's replies.
  devkit::SandboxFixture fixture = devkit::SandboxFixture::standard();
  const auto mrz = devkit::td3Lines(fixture.passportHolder);
  const auto page = devkit::renderPassportPage(fixture.passportHolder, 6.0);
  devkit::FramePlacement placement;
  placement.frameWidth = 1080;
  placement.frameHeight = 1920;
  placement.documentWidth = 760;
  const auto pageFile = scratchDirectory("camera") / "page.png";
  if (!devkit::writeImage(devkit::placeInFrame(page, placement).image, pageFile)) {
    progress("cannot write the generated page to " + pageFile.string());
    return 1;
  }
  auto source = cameraSource(options, pageFile);
  if (!source) {
    progress("no frames in " + options.frames);
    return 2;
  }
  env.camera = std::make_shared<platform::OpenCvCameraSystem>(host.loop,
                                                              std::vector{platform::OpenCvCameraSource::parse(*source)});

  std::string masterList;
  if (options.pcsc) {
    env.chipReader = icao::makePcscChipReader(host.loop, *options.pcsc);
    // The kit's own list, and the sandbox holder's signer too, so that a
    // virtual chip of that holder behind pcscd verifies like the default one.
    const auto kitList = readBytes(env.files->resourceDirectory() / "masterList.pem");
    masterList.assign(kitList.begin(), kitList.end());
    masterList += "\n" + devkit::fixtureCscaPem();
  } else if (options.chip.empty()) {
    // The kit's own reader, talking APDUs with secure messaging to the chip.
    auto chip = devkit::makeVirtualChip({.mrz = mrz[0] + mrz[1]});
    env.chipReader = std::make_shared<icao::IcaoChipReader>(
        host.loop, [chip] { return std::make_shared<devkit::VirtualChipChannel>(chip); });
    masterList = chip->fixture().masterListPem;
  } else {
    std::vector<devkit::ChipBytes> files;
    std::vector<std::filesystem::path> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(options.chip, ec)) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      auto bytes = readBytes(path);
      if (path.extension() == ".pem") {
        masterList.append(bytes.begin(), bytes.end());
      } else if (!bytes.empty()) {
        files.push_back(std::move(bytes));
      }
    }
    if (files.empty()) {
      progress("no chip files in " + options.chip);
      return 2;
    }
    env.chipReader = std::make_shared<devkit::FixtureChipReader>(host.loop, std::move(files));
  }
  if (!masterList.empty() && !useResourcesWithMasterList(env, masterList)) {
    progress("cannot prepare the kit's resources");
    return 1;
  }

  auto server = connectServer(options.host.server, *env.random);
  if (!server) return 2;

  // The photo library answers with the chosen picture (or the generated page).
  const std::string picture = !options.image.empty() ? options.image : pageFile.string();
  auto delegate = std::make_shared<demo::DocumentDelegate>(
      outDirectory(options.host), [](const OpticalResult* optical, const ElectronicResult* electronic) {
    demo::NamedImages images;
    if (optical) {
      images.emplace_back("page", optical->documentImage);
      images.emplace_back("face", optical->faceImage);
    }
    if (electronic) {
      images.emplace_back("chipFace", electronic->faceImage);
      if (electronic->signatures && !electronic->signatures->empty()) {
        images.emplace_back("signature", electronic->signatures->front());
      }
    }
    return images;
  });
  auto scanner = PassportScanner::make(
      host.host, PassportScannerConfiguration(server->url, options.host.client, "Passport", options.source, options.type),
      host.env);
  scanner->setDelegate(delegate);
  if (options.type == PassportScanningType::chip) {
    // What an earlier optical scan of the page would have given.
    auto optical = std::make_shared<OpticalResult>();
    const auto& holder = fixture.passportHolder;
    optical->documentType = holder.documentCode;
    optical->documentNumber = holder.documentNumber;
    optical->issuingState = holder.issuingState;
    optical->dateOfBirth = platform::parseDate(holder.birthDate, "yyMMdd");
    optical->dateOfExpiry = platform::parseDate(holder.expiryDate, "yyMMdd");
    optical->mrz = mrz[0] + "\n" + mrz[1];
    scanner->setOpticalResult(optical);
  }
  scanner->startScan();
  return runFlow(host, {.code = [&] { return delegate->code; },
                        .picture = [&] { return picture; },
                        .stop = [&] { scanner->stopScan(); },
                        .limit = std::chrono::seconds(static_cast<long>(ArdenlumeConfiguration().scanTimeout +
                                                                        3 * ArdenlumeConfiguration().networkTimeout() +
                                                                        10))});
}

}  // namespace ardenlume
