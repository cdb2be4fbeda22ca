#pragma once
// Text recognition with Tesseract 5 (LSTM engine) and text-line detection with
// OpenCV morphology.

#include <filesystem>
#include <string>

#include "ardenlume/platform/recognition.hpp"

namespace ardenlume::platform {

class TesseractTextRecognizer final : public TextRecognizer {
 public:
  // `dataPath` holds <language>.traineddata; empty uses Tesseract's own default.
  explicit TesseractTextRecognizer(std::filesystem::path dataPath = {}, std::string language = "eng");

  // Lines of dark print on a lighter ground: strokes found by their horizontal
  // gradient, joined along the line, boxed.
  [[nodiscard]] std::optional<std::vector<Rect>> detectTextRectangles(const Image& image) override;
  // Completes before returning. The accurate level resamples to the engine's
  // preferred glyph size and reads twice, the second time with the glyphs
  // drawn wider: each line's candidates are the first reading, then the
  // second when it differs. The fast level reads once, as stored.
  [[nodiscard]] CancelablePtr recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                            Completion completion) override;

 private:
  void recognizeNow(const ImagePtr& image, const TextRecognitionRequest& request, const Completion& completion);
  std::filesystem::path dataPath_;
  std::string language_;
};

}  // namespace ardenlume::platform
