#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/id_card_toolkit.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/platform/movie_file_output.hpp"
#include "ardenlume/platform/video_compressor.hpp"
#include "ardenlume/platform/recognition.hpp"
#include "platform/contour_rectangle_detector.hpp"
#include "platform/lbp_face_detector.hpp"
#include "platform/mrz_line_reader.hpp"
#include "platform/zxing_barcode_detector.hpp"
#include "platform/opencv_camera.hpp"
#include "platform/headless_user_interface.hpp"
#include "platform/icao/icao_chip_reader.hpp"

namespace ardenlume::platform {

std::shared_ptr<Environment> makeDefaultEnvironment() {
  auto env = std::make_shared<Environment>();
  env->dispatcher = std::make_shared<MainRunLoop>();
  env->clock = std::make_shared<SystemClock>();
  env->files = std::make_shared<LocalFileSystem>();
  env->random = std::make_shared<SecureRandom>();
  env->device = DeviceInfo::current();
  env->http = makeCurlHttpClient(env->dispatcher, env->device);
  env->rectangleDetector = std::make_shared<ContourRectangleDetector>();
  env->barcodeDetector = std::make_shared<ZxingBarcodeDetector>();
  // The only text read on the device is the machine-readable zone (the server
  // reads everything else), and the only face check asks whether a holder
  // photo is there: both sized to fit well inside a camera frame's interval.
  env->textRecognizer = std::make_shared<MrzLineReader>(MrzGlyphClassifier::findFont());
  env->faceDetector = std::make_shared<LbpFaceDetector>(LbpFaceDetector::findCascade(env->files->resourceDirectory()));
  env->camera = std::make_shared<OpenCvCameraSystem>(env->dispatcher, OpenCvCameraSystem::discoverSources());
  env->movieEncoder = makeFfmpegMovieEncoder();
  env->videoCompressor = makeFfmpegVideoCompressor(env->dispatcher);
  // No screen toolkit on this platform: the headless model stands in for it.
  env->ui = std::make_shared<HeadlessUserInterface>(env->dispatcher);
  env->photoLibrary = std::make_shared<HeadlessPhotoLibrary>();
  // Travel-document chips through pcscd, on the first reader with a card.
  env->chipReader = icao::makePcscChipReader(env->dispatcher);
  // The Emirates ID toolkit does not exist here; no NFC tag sessions either.
  env->idCardToolkit = std::make_shared<UnavailableIDCardToolkit>();
  return env;
}

}  // namespace ardenlume::platform
