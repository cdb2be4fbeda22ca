#pragma once
// Everything the kit takes from the device, as one bundle of small interfaces
// handed to the entry objects. Nothing in the kit reaches the operating system
// except through these (apart from its own settings and logger singletons).
// Each interface has a real implementation and a deterministic fake for tests.

#include <memory>

#include "ardenlume/platform/clock.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/files.hpp"

namespace ardenlume::platform {

class HttpClient;         // http.hpp
class CameraSystem;       // camera.hpp (devices, sessions, outputs, preview geometry)
class TextRecognizer;     // recognition.hpp
class FaceDetector;       // recognition.hpp
class RectangleDetector;  // recognition.hpp
class BarcodeDetector;    // barcode_detector.hpp
class ChipReader;         // chip_reader.hpp
class NfcTagReader;       // chip_reader.hpp
class IDCardToolkit;      // chip_reader.hpp
class UserInterface;      // ui.hpp
class PhotoLibrary;       // photo_library.hpp
class VideoCompressor;    // video_compressor.hpp
class MovieEncoder;       // movie_file_output.hpp

struct Environment {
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
  std::shared_ptr<NfcTagReader> nfcTagReader;
  std::shared_ptr<IDCardToolkit> idCardToolkit;
  std::shared_ptr<UserInterface> ui;
  std::shared_ptr<PhotoLibrary> photoLibrary;
  std::shared_ptr<VideoCompressor> videoCompressor;
  std::shared_ptr<MovieEncoder> movieEncoder;
};

// The production environment: a threaded dispatcher whose main loop the host
// runs or pumps (see MainRunLoop), the system clock, local folders, and the
// real backends that exist on this platform.
[[nodiscard]] std::shared_ptr<Environment> makeDefaultEnvironment();

}  // namespace ardenlume::platform
