#pragma once
// Synthetic identity documents for tests, the demo and benchmarks: a passport
// data page with a holder photo, printed fields and a two-line machine-readable
// zone in OCR-B, identity-card front and back sides, and camera frames showing
// a document at a chosen size, rotation and tilt.

#include <array>
#include <filesystem>
#include <string>

#include "ardenlume/platform/image.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume::devkit {

// The printed identity. Dates are YYMMDD; names upper case A-Z and blanks.
struct DocumentHolder {
  std::string documentCode = "P";
  std::string issuingState = "UTO";
  std::string surname = "ERIKSSON";
  std::string givenNames = "ANNA MARIA";
  std::string documentNumber = "L898902C3";
  std::string nationality = "UTO";
  std::string birthDate = "740812";
  char sex = 'F';
  std::string expiryDate = "320415";
  std::string optionalData = "ZE184226B";
  std::string placeOfBirth = "ZENITH";
  std::string issueDate = "220416";
  std::string authority = "UTOPIA PASSPORT OFFICE";
};

// The two 44-character lines of a passport's zone.
[[nodiscard]] std::array<std::string, 2> td3Lines(const DocumentHolder& holder);
// The three 30-character lines of an identity card's zone.
[[nodiscard]] std::array<std::string, 3> td1Lines(const DocumentHolder& holder);

// The holder photo used on the documents (a portrait shipped with Debian's
// OpenCV documentation); empty when none is installed, and the documents then
// carry a plain grey photo area.
[[nodiscard]] std::filesystem::path facePhotoPath();
// The OCR-B font of fonts-ocr-b.
[[nodiscard]] std::filesystem::path ocrbFontPath();

// A passport data page (125 x 88 mm) at the given resolution, upright, BGR.
[[nodiscard]] platform::ImagePtr renderPassportPage(const DocumentHolder& holder, double pixelsPerMillimetre = 10);
// Identity-card sides (85.6 x 54 mm, rounded corners left transparent: BGRA).
[[nodiscard]] platform::ImagePtr renderIdCardFront(const DocumentHolder& holder, double pixelsPerMillimetre = 10);
[[nodiscard]] platform::ImagePtr renderIdCardBack(const DocumentHolder& holder, double pixelsPerMillimetre = 10);

struct FramePlacement {
  int frameWidth = 1920;
  int frameHeight = 1080;
  // Width of the document in the frame, in pixels; 0 keeps its own size.
  double documentWidth = 0;
  // Where its centre lies, as fractions of the frame.
  double centreX = 0.5;
  double centreY = 0.5;
  // Clockwise turn in the picture plane.
  double rotationDegrees = 0;
  // Tilt about the horizontal axis: positive leans the top edge away
  // (shorter), negative the bottom edge.
  double tiltDegrees = 0;
  // Background texture, lighting and sensor noise.
  unsigned seed = 1;
  double noise = 2.0;
  double blurSigma = 0.6;
};

struct SyntheticFrame {
  platform::ImagePtr image;  // BGR, frameWidth x frameHeight
  Quadrilateral outline;     // the document's true corners in frame pixels
};

// The document photographed: drawn into a textured background frame with the
// placement's geometry, light falloff, blur and noise.
[[nodiscard]] SyntheticFrame placeInFrame(const platform::ImagePtr& document, const FramePlacement& placement);

// Writes an image as PNG or JPEG (by extension); false on failure.
bool writeImage(const platform::ImagePtr& image, const std::filesystem::path& path);

}  // namespace ardenlume::devkit
