#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/http.hpp"
#include "ardenlume/platform/main_run_loop.hpp"
#include "ardenlume/platform/recognition.hpp"
#include "platform/contour_rectangle_detector.hpp"
#include "platform/haar_face_detector.hpp"
#include "platform/tesseract_text_recognizer.hpp"
#include "platform/zxing_barcode_detector.hpp"
#include "platform/opencv_camera.hpp"
#include "platform/headless_user_interface.hpp"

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
  env->textRecognizer = std::make_shared<TesseractTextRecognizer>();
  env->faceDetector = std::make_shared<HaarFaceDetector>(HaarFaceDetector::findCascade(env->files->resourceDirectory()));
  env->camera = std::make_shared<OpenCvCameraSystem>(env->dispatcher, OpenCvCameraSystem::discoverSources());
  // No screen toolkit on this platform: the headless model stands in for it.
  env->ui = std::make_shared<HeadlessUserInterface>(env->dispatcher);
  env->photoLibrary = std::make_shared<HeadlessPhotoLibrary>();
  return env;
}

}  // namespace ardenlume::platform
