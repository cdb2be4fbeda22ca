#pragma once
// Text recognition for machine-readable zones: finds the zone's lines, reads
// them cell by cell against the OCR-B glyphs and decodes them by format and
// check digits. Only zone lines are reported; other text is not read.

#include <filesystem>
#include <memory>
#include <mutex>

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
  // each; empty when no zone is seen. The lines are kept for the next
  // recognition: a picture the size of the band they span (the band cut
  // out and filtered) is read along them without searching again.
  [[nodiscard]] std::optional<std::vector<Rect>> detectTextRectangles(const Image& image) override;
  // One observation per line of a zone that decodes, its candidates the
  // reading and up to nine close alternatives; no observations when the zone
  // is missing or unreadable. Completes before returning.
  [[nodiscard]] CancelablePtr recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                            Completion completion) override;

 private:
  // The zone last located, and the band its boxes span, in pixels of the
  // picture it was found in. When locating had to read the lines to choose
  // among groups of them: their text, and the band's grey pixels it stands for.
  struct Located {
    std::vector<MrzLineCandidate> lines;
    cv::Rect band;
    std::optional<MrzZoneText> text;
    cv::Mat bandPixels;
    // The picture itself: a zone's lines may go on past the band.
    cv::Mat picture;
  };

  void recognizeNow(const ImagePtr& image, const TextRecognitionRequest& request, const Completion& completion);
  // The zone in `grey` when it is the band last located: its lines, and their
  // text when it was read already from this band (filtered, but the same picture).
  // `whole` and `band` receive the picture the band was cut from and where.
  std::optional<MrzZone> takeLocated(const cv::Mat& grey, cv::Mat& whole, cv::Rect& band);
  // A smaller visa's lines (in `whole`) carried on to a full-page visa's
  // length: the text when they decode as one, and whether every line goes
  // on in print past where it was found.
  struct ReadOn {
    std::optional<MrzZoneText> fullPage;
    bool linesGoOn = false;
  };
  [[nodiscard]] ReadOn readOnAsFullPageVisa(std::vector<MrzLineCandidate> lines, const cv::Mat& whole) const;

  std::shared_ptr<const MrzGlyphClassifier> classifier_;
  MrzZoneBudget budget_;
  std::mutex locatedMutex_;
  std::optional<Located> located_;
};

}  // namespace ardenlume::platform
