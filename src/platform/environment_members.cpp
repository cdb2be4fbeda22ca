/*
 * Checks that an environment holds the members a caller needs and reports the first one lacking by
 * name. requireMembers walks the requested list, asks present about each pointer and takes the
 * wording from memberName.
 */
#include <string>

#include "ardenlume/platform/environment.hpp"

namespace ardenlume::platform {

namespace {

// There is no default case, so a compiler that checks enum switches can point out an enumerator
// left out here.
bool present(const Environment& environment, EnvironmentMember member) {
  switch (member) {
    case EnvironmentMember::dispatcher: return environment.dispatcher != nullptr;
    case EnvironmentMember::clock: return environment.clock != nullptr;
    case EnvironmentMember::files: return environment.files != nullptr;
    case EnvironmentMember::random: return environment.random != nullptr;
    case EnvironmentMember::http: return environment.http != nullptr;
    case EnvironmentMember::camera: return environment.camera != nullptr;
    case EnvironmentMember::textRecognizer: return environment.textRecognizer != nullptr;
    case EnvironmentMember::faceDetector: return environment.faceDetector != nullptr;
    case EnvironmentMember::rectangleDetector: return environment.rectangleDetector != nullptr;
    case EnvironmentMember::chipReader: return environment.chipReader != nullptr;
    case EnvironmentMember::barcodeDetector: return environment.barcodeDetector != nullptr;
    case EnvironmentMember::ui: return environment.ui != nullptr;
    case EnvironmentMember::photoLibrary: return environment.photoLibrary != nullptr;
    case EnvironmentMember::videoCompressor: return environment.videoCompressor != nullptr;
    case EnvironmentMember::movieEncoder: return environment.movieEncoder != nullptr;
    case EnvironmentMember::nfcTagReader: return environment.nfcTagReader != nullptr;
    case EnvironmentMember::idCardToolkit: return environment.idCardToolkit != nullptr;
  }
  // A value outside the enumeration counts as absent, so requireMembers fails instead of passing
  // it.
  return false;
}

}  // namespace

// The results are string literals, valid for the whole run and not to be freed. A new enumerator
// needs a case both here and in present: without one here its error would read "unknown member",
// without one there it would be reported absent even when set.
const char* memberName(EnvironmentMember member) {
  switch (member) {
    case EnvironmentMember::dispatcher: return "dispatcher";
    case EnvironmentMember::clock: return "clock";
    case EnvironmentMember::files: return "files";
    case EnvironmentMember::random: return "random";
    case EnvironmentMember::http: return "http";
    case EnvironmentMember::camera: return "camera";
    case EnvironmentMember::textRecognizer: return "textRecognizer";
    case EnvironmentMember::faceDetector: return "faceDetector";
    case EnvironmentMember::rectangleDetector: return "rectangleDetector";
    case EnvironmentMember::chipReader: return "chipReader";
    case EnvironmentMember::barcodeDetector: return "barcodeDetector";
    case EnvironmentMember::ui: return "ui";
    case EnvironmentMember::photoLibrary: return "photoLibrary";
    case EnvironmentMember::videoCompressor: return "videoCompressor";
    case EnvironmentMember::movieEncoder: return "movieEncoder";
    case EnvironmentMember::nfcTagReader: return "nfcTagReader";
    case EnvironmentMember::idCardToolkit: return "idCardToolkit";
  }
  return "unknown member";
}

// Stops at the first gap in the caller's order: asked for clock and http with both null, the error
// names only the clock. An empty list succeeds as long as there is an environment.
Status requireMembers(const std::shared_ptr<Environment>& environment,
                      std::span<const EnvironmentMember> members) {
  // This has to come before the loop, which dereferences the pointer, and it makes a null
  // environment fail even when nothing is asked of it.
  if (!environment) return ArdenlumeError::failed(TextError::make("No platform environment"));
  for (EnvironmentMember member : members) {
    if (!present(*environment, member)) {
      return ArdenlumeError::failed(TextError::make(std::string("The platform environment has no ") + memberName(member)));
    }
  }
  return okStatus();
}

}  // namespace ardenlume::platform
