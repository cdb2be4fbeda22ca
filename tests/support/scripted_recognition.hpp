#pragma once
// Deterministic recognition services for tests: each answers from a script and
// records what it was asked.

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/recognition.hpp"

namespace ardenlume::testing {

class ScriptedTextRecognizer final : public platform::TextRecognizer {
 public:
  // Answers of detectTextRectangles, one per call; nothing left: no region.
  std::deque<std::optional<std::vector<Rect>>> textRectangles;
  // Outcomes of recognizeText, one per call; nothing left: no usable result.
  std::deque<platform::TextRecognitionOutcome> outcomes;
  // When set, completions wait in `held` until `completeNext()`.
  bool holdCompletions = false;

  std::vector<platform::TextRecognitionRequest> requests;
  std::vector<platform::ImagePtr> recognizedImages;
  // Held completions; a released request's entry is dropped and never runs.
  std::vector<std::shared_ptr<platform::PendingCompletion<platform::TextRecognitionOutcome>>> held;

  [[nodiscard]] std::optional<std::vector<Rect>> detectTextRectangles(const platform::Image& image) override;
  [[nodiscard]] platform::CancelablePtr recognizeText(const platform::ImagePtr& image,
                                                      const platform::TextRecognitionRequest& request,
                                                      Completion completion) override;
  // Completes the oldest held request with the next scripted outcome.
  void completeNext();

  // An outcome of lines with the given candidates (boxes left empty).
  static platform::TextRecognitionOutcome lines(const std::vector<std::vector<std::string>>& candidates);

 private:
  platform::TextRecognitionOutcome nextOutcome();
};

class ScriptedFaceDetector final : public platform::FaceDetector {
 public:
  std::vector<Rect> faces;
  int calls = 0;
  [[nodiscard]] std::vector<Rect> detectFaces(const platform::Image&) override {
    ++calls;
    return faces;
  }
};

class ScriptedRectangleDetector final : public platform::RectangleDetector {
 public:
  std::optional<std::vector<platform::RectangleObservation>> answer;
  std::vector<platform::RectangleDetectionSettings> settings;
  std::vector<std::pair<int, int>> imageSizes;
  [[nodiscard]] std::optional<std::vector<platform::RectangleObservation>> detectRectangles(
      const platform::Image& image, const platform::RectangleDetectionSettings& s) override {
    settings.push_back(s);
    imageSizes.emplace_back(image.width(), image.height());
    return answer;
  }
};

}  // namespace ardenlume::testing
