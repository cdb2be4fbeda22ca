#pragma once
// Text recognition for machine-readable zones: finds the zone's lines, reads
// them cell by cell against the OCR-B glyphs and decodes them by format and
// check digits. Only zone lines are reported; other text is not read.

#include <filesystem>
#include <memory>

#include "ardenlume/platform/recognition.hpp"
#include "platform/mrz_glyph_classifier.hpp"
#include "platform/mrz_zone_finder.hpp"

namespace ardenlume::platform {

class MrzLineReader final : public TextRecognizer {
 public:
  // Draws its glyph references from `fontFile` (see MrzGlyphClassifier::findFont).
  explicit MrzLineReader(const std::filesystem::path& fontFile, MrzZoneBudget budget = {});

  // Whether the glyph references could be drawn; without them nothing is read.
  [[nodiscard]] bool ready() const { return classifier_ != nullptr; }

  // The zone's lines, top to bottom, with a margin of blank paper around
  // each; empty when no zone is seen.
  [[nodiscard]] std::optional<std::vector<Rect>> detectTextRectangles(const Image& image) override;
  // One observation per line of a zone that decodes, its candidates the
  // reading and up to nine close alternatives; no observations when the zone
  // is missing or unreadable. Completes before returning.
  [[nodiscard]] CancelablePtr recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                            Completion completion) override;

 private:
  void recognizeNow(const ImagePtr& image, const TextRecognitionRequest& request, const Completion& completion);
  std::shared_ptr<const MrzGlyphClassifier> classifier_;
  MrzZoneBudget budget_;
};

}  // namespace ardenlume::platform
