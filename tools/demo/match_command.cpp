// `ardenlume-demo match`: runs the real face-matching flow headless. The
// selfie comes from the replay camera (an image or a video file played as the
// front camera); the reference document carries a face image. The delegate's
// call is printed as JSON; the captured selfie and the frame the server
// returned are saved.
//
//   [--media photo|video] [--enroll ID] [--icao] [--liveness]
//   [--selfie FILE | --video FILE] [--reference FILE]
//   [--server URL --client NAME] [--ca-file PATH] [--out DIR] [--verbose]
//
// Without --server it talks to the embedded sandbox. The default selfie and
// reference face are the portrait the synthetic documents use.

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ardenlume/ardenlume.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "demo_server.hpp"
#include "devkit/synthetic_document.hpp"
#include "matcher/face_photo_capture_controller.hpp"
#include "matcher/face_video_capture_controller.hpp"
#include "matcher/orv_matcher_controller.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/opencv_camera.hpp"
#include "demo_host.hpp"
#include "subcommands.hpp"
#include "command_line.hpp"

namespace ardenlume {
namespace {

namespace fs = std::filesystem;

// The defaults of a run. The output directory is set to the current one here instead of being left
// to HostOptions, and an absent enroll ID means matching without enrollment.
struct Options {
  MatcherInputMediaType media = MatcherInputMediaType::photo;
  std::optional<std::string> enroll;
  bool icao = false;
  bool liveness = false;
  std::string selfie;
  std::string video;
  std::string reference;
  demo::HostOptions host{.out = "."};
};

// Ties each option to a field of `options`, which parsing fills in, so that object has to outlive
// the returned line. runMatch parses with it; matchUsage only asks it for the usage text.
demo::CommandLine commandLine(Options& options) {
  demo::CommandLine line;
  line.choice("--media",
              std::vector<std::pair<std::string, MatcherInputMediaType>>{{"photo", MatcherInputMediaType::photo},
                                                                          {"video", MatcherInputMediaType::video}},
              options.media)
      .value("--enroll", "ID", options.enroll)
      .flag("--icao", options.icao)
      .flag("--liveness", options.liveness)
      .value("--selfie", "FILE", options.selfie)
      .value("--video", "FILE", options.video)
      .value("--reference", "FILE", options.reference);
  options.host.declare(line);
  return line;
}

// Gives null both when the file cannot be read and when its bytes are no decodable image, so
// runMatch needs a single test for either failure.
platform::ImagePtr loadImage(const std::string& path) {
  platform::LocalFileSystem files;
  auto bytes = files.readFile(path);
  auto image = bytes ? platform::Image::decode(*bytes) : std::nullopt;
  return image ? std::make_shared<const platform::Image>(std::move(*image)) : nullptr;
}

// Gives the path only once the JPEG has been written. A null image, a failed encoding and a failed
// write all end as nullopt, which the report shows as null.
std::optional<std::string> saveJpeg(const platform::ImagePtr& image, const fs::path& file) {
  if (!image) return std::nullopt;
  auto jpeg = image->jpegData(0.9);
  platform::LocalFileSystem files;
  if (!jpeg || !files.writeFile(file, *jpeg)) return std::nullopt;
  return file.string();
}

// Keeps the flow's outcome for runMatch, which polls `call` to learn that the flow has ended and
// afterwards reads both fields. The scanner callback is empty because only the matcher's result is
// reported.
struct Recorder final : ArdenlumeDelegate {
  void scanner(ScannerType&, std::shared_ptr<FinalResult>, std::shared_ptr<OpticalResult>,
               std::shared_ptr<ElectronicResult>, std::shared_ptr<ForgeryResults>,
               std::shared_ptr<BarcodeData>) override {}
  void matcher(ScannerType&, std::shared_ptr<FinalResult> result, std::shared_ptr<OpticalResult> optical,
               std::shared_ptr<ElectronicResult> electronic, std::shared_ptr<BiometricResult> biometricResult) override {
    if (call) return;  // the first call is the flow's outcome
    call = nlohmann::ordered_json{{"errorCode", result->errorCode},
                                  {"message", result->message ? nlohmann::json(*result->message) : nullptr},
                                  {"opticalResult", optical != nullptr},
                                  {"electronicResult", electronic != nullptr}};
    // Stored past the guard above, so the biometric result belongs to the same call as the error
    // code.
    biometric = std::move(biometricResult);
  }
  std::optional<nlohmann::ordered_json> call;
  std::shared_ptr<BiometricResult> biometric;
};

// Keeps three states apart: true, false, and null for a check that has no result.
nlohmann::json flag(const std::optional<bool>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }

nlohmann::ordered_json toJson(const BiometricResult& r) {
  // Images are reported by size alone, so one of 640 by 480 pixels prints as "640x480" and a
  // missing one as null.
  auto size = [](const platform::ImagePtr& image) {
    return image ? nlohmann::json(std::to_string(image->width()) + "x" + std::to_string(image->height()))
                 : nlohmann::json();
  };
  return {{"isLive", r.isLive},
          {"matchScore", r.matchScore},
          {"enrollmentImage", size(r.enrollmentImage)},
          {"enrollmentMessage", r.enrollmentMessage ? nlohmann::json(*r.enrollmentMessage) : nlohmann::json()},
          {"capturedImage", size(r.capturedImage)},
          {"eyeDistanceCompliance", flag(r.eyeDistanceCompliance)},
          {"openEyesCompliance", flag(r.openEyesCompliance)},
          {"eyesWearCompliance", flag(r.eyesWearCompliance)},
          {"faceClearCompliance", flag(r.faceClearCompliance)},
          {"frontalPoseCompliance", flag(r.frontalPoseCompliance)},
          {"sufficientLightCompliance", flag(r.sufficientLightCompliance)},
          {"uniformLightCompliance", flag(r.uniformLightCompliance)},
          {"blurCompliance", flag(r.blurCompliance)},
          {"mouthClosedCompliance", flag(r.mouthClosedCompliance)},
          {"headPositionCompliance", flag(r.headPositionCompliance)}};
}

}  // namespace

// The usage text needs a set of fields to bind to, so a throwaway Options serves.
std::string demo::matchUsage() {
  Options options;
  return commandLine(options).usage();
}

// Returns 2 when the run cannot start (bad arguments, no face image, no server), 1 when the flow
// gives no report in time or reports a nonzero error code, and 0 otherwise.
int demo::runMatch(int argc, char** argv) {
  Options options;
  // A selfie is a photo or a video, not both.
  const auto line = commandLine(options);
  if (!line.parse(argc, argv) || (!options.selfie.empty() && !options.video.empty())) return usageError("match", line);
  // A video file decides the media type, even against `--media photo`. The reverse does not hold:
  // `--media video` with a still image keeps the image as the camera's picture.
  if (!options.video.empty()) options.media = MatcherInputMediaType::video;
  const std::string portrait = devkit::facePhotoPath().string();
  if (options.reference.empty()) options.reference = portrait;
  // The portrait stands in only when neither kind of selfie was given; otherwise it would compete
  // with the video. With no options at all, selfie and reference are the same picture.
  if (options.selfie.empty() && options.video.empty()) options.selfie = portrait;
  const std::string cameraFile = options.video.empty() ? options.selfie : options.video;
  auto referenceFace = loadImage(options.reference);
  if (cameraFile.empty() || !referenceFace) {
    std::cerr << "ardenlume-demo: no face image (give --selfie/--video and --reference, or install opencv-doc)\n";
    return 2;
  }

  routeLogToStandardError(options.host.verbose);
  ArdenlumeConfiguration().showGuidelines = false;  // nobody is there to press OK
  auto host = makeDemoEnvironment(options.host.caFile);
  auto& environment = host.env;
  auto& loop = host.loop;
  // One front camera plays the file at 30 frames a second and loops, so a still image or a short
  // clip lasts for as long as the flow needs frames.
  environment->camera = std::make_shared<platform::OpenCvCameraSystem>(
      loop, std::vector{platform::OpenCvCameraSource::parse(cameraFile + "?fps=30&loop=1&position=front")});
  // The resource directory is carried over from the file system being replaced, while the second
  // directory becomes the system's temporary one.
  environment->files = std::make_shared<platform::LocalFileSystem>(environment->files->resourceDirectory(),
                                                                   fs::temp_directory_path());

  // The result stays in scope to the end because the report reads its URL and the sandbox's list
  // of calls.
  auto server = connectServer(options.host.server, *environment->random);
  if (!server) return 2;

  OrvMatcherConfiguration configuration(server->url, options.host.client, "Face match");
  configuration.mediaType = options.media;
  // Giving an ID is what turns enrollment on; there is no separate switch for it.
  configuration.isEnabledEnrolling = options.enroll.has_value();
  configuration.isEnabledICAOCompliantCheck = options.icao;
  configuration.isEnabledLivenessCheck = options.liveness;

  // Enrollment needs a result that carries the ID, while plain matching starts from an empty one.
  // The face is set below for both, so the matcher has its reference either way.
  auto reference = options.enroll ? std::make_shared<OpticalResult>(*options.enroll, referenceFace)
                                   : std::make_shared<OpticalResult>();
  reference->faceImage = referenceFace;

  auto recorder = std::make_shared<Recorder>();
  auto matcher = OrvMatcher::make(host.host, configuration, environment);
  // The delegate and the reference go in before startScan, so that an early failure is already
  // recorded and the flow starts with its face image.
  matcher->setDelegate(recorder);
  matcher->setOpticalResult(reference);
  matcher->startScan();

  // The user's part: once the camera is ready and the flow has its key, one tap.
  auto flow = [&] { return std::dynamic_pointer_cast<OrvMatcherController>(host.host->presentedViewController()); };
  // Looks the screen up afresh at each call, since the flow may have moved on to another one. Null
  // means that no flow is presented or that its top screen is not a capture screen.
  auto screen = [&]() -> std::shared_ptr<BioMetricCaptureController> {
    auto f = flow();
    return f ? std::dynamic_pointer_cast<BioMetricCaptureController>(f->topViewController()) : nullptr;
  };
  // Allows half a minute beyond the network timeout: a timeout of 60 seconds gives a wait of 90.
  // The limit applies separately to getting ready and to the answer after the tap.
  const auto wait = std::chrono::seconds(static_cast<long>(ArdenlumeConfiguration().networkTimeout()) + 30);
  const bool ready = loop->runUntil(
      [&] {
        // A recorded call ends the wait too, so an early error is not waited out. The key is read
        // only after a screen was found, and a screen is only found through a flow.
        auto s = screen();
        return recorder->call || (s && s->cameraButton->isEnabled && flow()->hmacKey);
      },
      wait);
  // A flow that has already reported, for instance with an error before the camera was ready, gets
  // no tap.
  if (ready && !recorder->call) {
    // A person taps once the preview shows a picture.
    loop->runUntil([] { return false; }, std::chrono::milliseconds(500));
    screen()->cameraButton->tap();
    loop->runUntil([&] { return recorder->call.has_value(); }, wait);
  }
  // Catches both waits: the screen that never became ready and the tap that brought no answer.
  if (!recorder->call) {
    std::cerr << "ardenlume-demo: the flow did not report in time\n";
    return 1;
  }

  // Works on a copy of the delegate's fields; what is added below follows them in print, as
  // ordered_json keeps insertion order.
  nlohmann::ordered_json out = *recorder->call;
  out["version"] = ardenlumeVersion;
  out["server"] = server->url;
  out["endpoint"] = nullptr;
  // Only the embedded sandbox knows which paths were called, and the last of them is reported.
  // With an external server the endpoint stays null.
  if (server->sandbox && !server->sandbox->calls().empty()) out["endpoint"] = server->sandbox->calls().back().path;
  out["biometricResult"] = recorder->biometric ? toJson(*recorder->biometric) : nlohmann::ordered_json();
  std::error_code ec;
  // A failure here is not reported by itself: the writes below then fail and their fields stay
  // null, while the result is still printed.
  fs::create_directories(options.host.out, ec);
  // The selfie is taken from the flow's controller, so it stays null once no flow is presented.
  auto captured = flow() ? flow()->capturedImage : nullptr;
  // Both keys are set to null first so that they appear in the output whether or not a file gets
  // written.
  out["savedSelfie"] = nullptr;
  out["savedFrame"] = nullptr;
  if (auto saved = saveJpeg(captured, fs::path(options.host.out) / "selfie.jpg")) out["savedSelfie"] = *saved;
  if (recorder->biometric) {
    if (auto saved = saveJpeg(recorder->biometric->capturedImage, fs::path(options.host.out) / "frame.jpg")) {
      out["savedFrame"] = *saved;
    }
  }
  std::cout << out.dump(2) << "\n";
  // The report is out before the flow is stopped; work still queued on the loop then gets its turn
  // while the host and the matcher exist.
  matcher->stopScan();
  loop->runPending();
  return recorder->call->at("errorCode").get<int>() == 0 ? 0 : 1;
}

}  // namespace ardenlume
