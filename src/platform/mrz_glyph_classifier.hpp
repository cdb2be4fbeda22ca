#pragma once
// Scores a zone cell against the 37 OCR-B glyphs. The references are drawn
// once from the installed OCR-B font in several stroke weights, blurs and
// resolutions, so that thin and heavy prints and soft camera frames all find
// a close reference. A network trained on many more drawings of the font
// settles the calls the references leave close.

#include <array>
#include <bitset>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <vector>

#include "platform/mrz_glyph_drawing.hpp"
#include "platform/mrz_glyph_net.hpp"
#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

class MrzGlyphClassifier {
 public:
  // Cell size the references and the cells are compared at.
  static constexpr int kWidth = 14;
  static constexpr int kHeight = 18;
  // The cell spans the pitch across, and the capital height plus this share
  // of it above and below.
  static constexpr double kVerticalMargin = MrzGlyphDrawing::kVerticalMargin;

  // Nothing when the font cannot be loaded, or the network is named and
  // cannot be (an empty `netFile` leaves close calls to the references).
  [[nodiscard]] static std::shared_ptr<const MrzGlyphClassifier> create(
      const std::filesystem::path& fontFile, const std::filesystem::path& netFile = MrzGlyphNet::find());
  // The OCR-B font of fonts-ocr-b; empty when it is not installed.
  [[nodiscard]] static std::filesystem::path findFont();

  // Each window is a cell grown by one comparison pixel on every side
  // ((kWidth + 2) x (kHeight + 2), CV_32F). Every cell is compared centred
  // with every reference; a cell whose best glyphs are close is compared
  // again at the small shifts the border leaves. A cell's scores do not
  // depend on the other windows passed with it.
  //
  // The references come in kStyles stroke weights and renderings (a sharp
  // hairline has none); `styles` limits the comparison to some of them, and
  // `winners` receives, per cell, the style of its best glyph's closest
  // reference (-1 when unusable).
  static constexpr int kStyles = 12;
  using Styles = std::bitset<kStyles>;
  // Each stroke weight in its soft rendering only: enough to tell roughly
  // what a mark is, at a third of the comparisons.
  [[nodiscard]] static Styles softStyles();
  [[nodiscard]] std::vector<MrzCellScores> classify(const std::vector<cv::Mat>& windows,
                                                    const Styles& styles = Styles().set(),
                                                    std::vector<int>* winners = nullptr) const;

  // A close call looked at again at twice the resolution, where strokes a
  // few pixels apart still show (the bar of an H, the diagonal of an N).
  // `fineWindow` is the cell cut at kFineWidth x kFineHeight grown by
  // kFineBorder pixels on every side (CV_32F). The cell's kFineCandidates
  // best glyphs are compared in `styles` at every shift the border leaves
  // and their scores moved towards what the finer look says: none rises
  // above the cell's best score, and the glyph the finer look prefers loses
  // nothing. A window of another size leaves the cell as it is.
  static constexpr int kFineWidth = 2 * kWidth;
  static constexpr int kFineHeight = 2 * kHeight;
  static constexpr int kFineBorder = 1;
  static constexpr int kFineCandidates = 3;
  [[nodiscard]] MrzCellScores refine(const MrzCellScores& cell, const cv::Mat& fineWindow,
                                     const Styles& styles = Styles().set()) const;

  // Calls the references leave within kNetConsulted, weighed with the
  // network's view of the windows (as `classify` takes them). When the
  // network prefers another of the kNetCandidates best glyphs that score
  // within kNetConsulted of the best, that glyph ties with the best, for the
  // check digits to decide or the call to stay doubtful: a misread the
  // references make with some confidence is no longer let through as clear.
  // Against a filler the references read best, or a few glyphs they read
  // right where the network errs (a 1 it takes for an I), a preference
  // counts for nothing; an O preferred over the D they read best (a G over a Q, and
  // some other look-alikes where the network is sure, as an H over an N)
  // takes its score and place, it the preferred glyph's, and the call is
  // then weighed as an agreed one.
  // When it agrees on a call within kNetCloseCall, each of the kFineCandidates
  // best glyphs' shortfall moves halfway to the network's (a tenth of its
  // output gap, at most kNetLead, or kNetTwinLead between glyphs no check
  // digit tells apart: 6, G and Q; 8 and S). The best glyph keeps its score
  // and stays best. Nothing changes without a network or for a window of
  // another size; a cell's outcome does not depend on the other cells.
  static constexpr float kNetConsulted = 0.15F;
  static constexpr int kNetCandidates = 6;
  // Just wider than the widest margin the decoder asks of a digit over a
  // letter, so the network has its say on every call the decoder would doubt.
  static constexpr float kNetCloseCall = 0.1F;
  static constexpr float kNetLead = 0.1F;
  static constexpr float kNetTwinLead = 0.2F;
  void settleCloseCalls(std::vector<MrzCellScores>& cells, const std::vector<cv::Mat>& windows) const;
  [[nodiscard]] bool hasNet() const { return net_ != nullptr; }

  // The font's advance over its capital height: cells are cut this wide for
  // their height, whatever pitch the printer used.
  [[nodiscard]] double cellAspect() const { return cellAspect_; }
  // Heights of the filler '<', the letters and the digits (on average) over
  // the height of H, which the cells are cut by: the digits stand taller.
  [[nodiscard]] const std::array<double, 3>& kindHeightRatios() const { return kindHeightRatios_; }
  // Each glyph's ink height over the height of H.
  [[nodiscard]] const std::array<double, kMrzGlyphCount>& glyphHeightRatios() const { return glyphHeightRatios_; }

 private:
  double cellAspect_ = 1.0;
  std::array<double, 3> kindHeightRatios_{1.0, 1.0, 1.0};
  std::array<double, kMrzGlyphCount> glyphHeightRatios_{};
  // One reference per row, zero mean and unit length, and its glyph.
  cv::Mat references_;
  // The same references at the finer size, row for row.
  cv::Mat fineReferences_;
  std::vector<int> glyphOf_;
  std::vector<int> styleOf_;
  std::shared_ptr<const MrzGlyphNet> net_;
};

}  // namespace ardenlume::platform
