#pragma once
// Everything the kit takes from the device, as one bundle of small interfaces
// handed to the entry objects. Nothing in the kit reaches the operating system
// except through these (apart from its own settings and logger singletons).
// Each interface has a real implementation and a deterministic fake for tests.

#include <initializer_list>
#include <memory>
#include <span>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/files.hpp"
#include "ardenlume/result.hpp"

namespace ardenlume::platform {

class HttpClient;         // http.hpp
class CameraSystem;       // camera.hpp (devices, sessions, outputs, preview geometry)
class TextRecognizer;     // recognition.hpp
class FaceDetector;       // recognition.hpp
class RectangleDetector;  // recognition.hpp
class BarcodeDetector;    // barcode_detector.hpp
class ChipReader;         // chip_reader.hpp
class UserInterface;      // ui.hpp
class PhotoLibrary;       // photo_library.hpp
class VideoCompressor;    // video_compressor.hpp
class MovieEncoder;       // movie_file_output.hpp
class NfcTagReader;       // nfc_tag_reader.hpp
class IDCardToolkit;      // id_card_toolkit.hpp

struct ARDENLUME_EXPORT Environment {
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<FileSystem> files;
  std::shared_ptr<RandomSource> random;
  DeviceInfo device;

  std::shared_ptr<HttpClient> http;
  std::shared_ptr<CameraSystem> camera;
  std::shared_ptr<TextRecognizer> textRecognizer;
  std::shared_ptr<FaceDetector> faceDetector;
  std::shared_ptr<RectangleDetector> rectangleDetector;
  std::shared_ptr<BarcodeDetector> barcodeDetector;
  std::shared_ptr<ChipReader> chipReader;
  std::shared_ptr<UserInterface> ui;
  std::shared_ptr<PhotoLibrary> photoLibrary;
  std::shared_ptr<VideoCompressor> videoCompressor;
  std::shared_ptr<MovieEncoder> movieEncoder;
  // ISO 14443 tag sessions and the Emirates ID toolkit that reads through them.
  std::shared_ptr<NfcTagReader> nfcTagReader;
  std::shared_ptr<IDCardToolkit> idCardToolkit;
};

// The members a flow can need, for requireMembers. A new member of
// Environment gets its case here too.
enum class EnvironmentMember {
  dispatcher,
  clock,
  files,
  random,
  http,
  camera,
  textRecognizer,
  faceDetector,
  rectangleDetector,
  chipReader,
  barcodeDetector,
  ui,
  photoLibrary,
  videoCompressor,
  movieEncoder,
  nfcTagReader,
  idCardToolkit,
};

// The one check every flow makes before it starts: ok when `environment`
// has every member in `members`; otherwise the error `failed` with the text
// "The platform environment has no <member>" for the first one missing (or
// "No platform environment" without an environment), so a flow fails at
// once and the same way everywhere instead of stopping later on a null.
[[nodiscard]] ARDENLUME_EXPORT Status requireMembers(const std::shared_ptr<Environment>& environment,
                                                     std::span<const EnvironmentMember> members);
[[nodiscard]] inline Status requireMembers(const std::shared_ptr<Environment>& environment,
                                           std::initializer_list<EnvironmentMember> members) {
  return requireMembers(environment, std::span<const EnvironmentMember>(members.begin(), members.size()));
}
[[nodiscard]] ARDENLUME_EXPORT const char* memberName(EnvironmentMember member);

// The production environment: a threaded dispatcher whose main loop the host
// runs or pumps (see MainRunLoop), the system clock, local folders, and the
// real backends that exist on this platform.
[[nodiscard]] ARDENLUME_EXPORT std::shared_ptr<Environment> makeDefaultEnvironment();

}  // namespace ardenlume::platform
