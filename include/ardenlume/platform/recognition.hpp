#pragma once
// What the kit asks of the device's recognition services: text lines and text
// regions, faces and document rectangles in a bitmap. Each service has a real
// backend (Tesseract, OpenCV) and scripted fakes for tests.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/cancelable.hpp"
#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {

// ---- text ----

enum class RecognitionLevel { fast, accurate };

struct ARDENLUME_EXPORT TextRecognitionRequest {
  RecognitionLevel recognitionLevel = RecognitionLevel::accurate;
  bool usesLanguageCorrection = true;
  // Alternatives reported per line, best first.
  int maximumCandidates = 10;
  // The image-property (EXIF) orientation of the pixels; nothing reads them as stored.
  std::optional<int> orientation;
};

// One recognised line: its box (normalised to 0..1, origin bottom left) and
// its candidate texts, best first.
struct ARDENLUME_EXPORT RecognizedText {
  Rect boundingBox;
  std::vector<std::string> candidates;
};

struct ARDENLUME_EXPORT TextRecognitionOutcome {
  // Set when the request could not be performed at all.
  std::optional<std::string> error;
  // The lines in reading order; nothing when the recogniser produced no
  // usable result.
  std::optional<std::vector<RecognizedText>> observations;
};

class ARDENLUME_EXPORT TextRecognizer {
 public:
  using Completion = std::function<void(TextRecognitionOutcome)>;
  virtual ~TextRecognizer() = default;

  // The boxes of the text regions (lines) in the image, normalised to 0..1 with
  // the origin at the bottom left; nothing when detection failed.
  [[nodiscard]] virtual std::optional<std::vector<Rect>> detectTextRectangles(const Image& image) = 0;
  // Recognises the text lines of the image. Real backends complete before
  // returning, on the calling thread; a fake may complete later. Once the
  // handle is released the completion never runs.
  [[nodiscard]] virtual CancelablePtr recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                                    Completion completion) = 0;
};

// ---- faces ----

class ARDENLUME_EXPORT FaceDetector {
 public:
  virtual ~FaceDetector() = default;
  // The face boxes in pixels of the image as stored (origin top left), the
  // most prominent first; empty when there is no face or detection failed.
  [[nodiscard]] virtual std::vector<Rect> detectFaces(const Image& image) = 0;
  // Whether the image shows a face at all. A detector that can tell sooner
  // than by finding every face overrides it.
  [[nodiscard]] virtual bool containsFace(const Image& image) { return !detectFaces(image).empty(); }
};

// ---- rectangles ----

struct ARDENLUME_EXPORT RectangleDetectionSettings {
  int maximumObservations = 1;
  float minimumConfidence = 0.0F;
  // Of the image's shorter side.
  float minimumSize = 0.2F;
  // Shorter side over longer side of the rectangle.
  float minimumAspectRatio = 0.5F;
  float maximumAspectRatio = 0.5F;
};

// A rectangle's corners normalised to 0..1, origin bottom left, as seen by the
// detector (top means larger y).
struct ARDENLUME_EXPORT RectangleObservation {
  Point topLeft;
  Point topRight;
  Point bottomRight;
  Point bottomLeft;
  float confidence = 0;
};

class ARDENLUME_EXPORT RectangleDetector {
 public:
  virtual ~RectangleDetector() = default;
  // The rectangles found in the upright image, at most
  // `settings.maximumObservations`, most confident first; nothing when
  // detection failed.
  [[nodiscard]] virtual std::optional<std::vector<RectangleObservation>> detectRectangles(
      const Image& image, const RectangleDetectionSettings& settings) = 0;
};

}  // namespace ardenlume::platform
