#include "platform/mrz_glyph_classifier.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>
#include <utility>
#include <opencv2/imgproc.hpp>

#include "platform/cell_dots.hpp"
#include "platform/mrz_glyph_drawing.hpp"

namespace ardenlume::platform {
namespace {

constexpr int kArea = MrzGlyphClassifier::kWidth * MrzGlyphClassifier::kHeight;
// The reference styles: stroke weights in drawing pixels (below 0 thinner),
// each in a few renderings.
constexpr std::array kWeights = {-3, 0, 3, 6};
// Renderings: sharp, soft and coarse.
constexpr int kSharp = 0, kSoft = 1, kCoarse = 2, kLooks = 3;
static_assert(kWeights.size() * kLooks == MrzGlyphClassifier::kStyles);

// The highest score of one reference over the cell's shifts (at least one).
float bestDot(const std::vector<const float*>& shifts, const float* reference, int length) {
  float best = -1.0F;
  for (std::size_t from = 0; from < shifts.size(); from += kCellsPerPass) {
    const std::size_t count = std::min(kCellsPerPass, shifts.size() - from);
    const auto s = cellDots(passFrom(shifts, from), reference, length);
    for (std::size_t k = 0; k < count; ++k) best = std::max(best, s[k]);
  }
  return best;
}

std::vector<float> patch(const cv::Mat& window, int dx, int dy, int width = MrzGlyphClassifier::kWidth,
                         int height = MrzGlyphClassifier::kHeight) {
  std::vector<float> v(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const float* row = window.ptr<float>(y + dy) + dx;
    std::copy(row, row + width, v.begin() + y * width);
  }
  return v;
}

// A drawn cell reduced to one reference row, zero mean and unit length;
// empty when it is flat.
cv::Mat reducedTo(const cv::Mat& rendered, int width, int height) {
  cv::Mat reduced;
  cv::resize(rendered, reduced, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  reduced.convertTo(reduced, CV_32F);
  std::vector<float> pixels(reduced.begin<float>(), reduced.end<float>());
  if (!normaliseCell(pixels)) return {};
  return cv::Mat(1, width * height, CV_32F, pixels.data()).clone();
}

// How far the finer look moves a close call's scores towards its own.
constexpr float kFineWeight = 0.5F;
// How far the network, where it agrees with the best glyph, moves the
// others' shortfall towards its own: its output gap, scaled, at most kNetLead.
constexpr float kNetWeight = 0.5F;
constexpr float kNetGapScale = 0.1F;

// Glyphs whose values differ by ten (6, G and Q; 8 and S) weigh alike in
// every check digit, so only their shape tells them apart, and the network
// tells these apart far better than the references do.
bool digitBlindTwins(int a, int b) {
  const auto bothIn = [&](std::string_view set) {
    return set.find(kMrzGlyphs[a]) != std::string_view::npos && set.find(kMrzGlyphs[b]) != std::string_view::npos;
  };
  return a != b && (bothIn("6GQ") || bothIn("8S"));
}

// Blur flattens one side of an O, which then matches a D's reference better
// than an O's, and a speck by a G's foot makes it a Q to the references; the
// network, taught on blurred and noisy glyphs, sees the O and the G. Where
// the references read the D or the Q and the network the plainer glyph, that
// glyph is taken.
//
// Other glyphs the references, drawn in four weights, take for one another
// are told apart by the network only when it is sure: where the references
// read `read` and the network's output for `seen` is at least `sure` above
// it, `seen` is taken. Heavy ink and soft focus fill an H between its
// uprights and swell an I's serifs and an E's arms into an N, a Z or an X,
// and an R; faint print thins the slants of an N or an M to an H's bar; a
// speck by an O's foot makes it a Q, and a blurred filler's point rounds
// into a C. The references are more often right about an H than about the
// rest, and the network must be surer to overrule one.
struct Overrule {
  char read, seen;
  float sure;
};
constexpr std::array<Overrule, 8> kOverrules = {{{'N', 'H', 0.6F},
                                                 {'Z', 'I', 0.6F},
                                                 {'X', 'I', 0.6F},
                                                 {'R', 'E', 0.6F},
                                                 {'Q', 'O', 0.6F},
                                                 {'C', '<', 0.6F},
                                                 {'H', 'M', 0.8F},
                                                 {'H', 'N', 1.2F}}};
bool networkTakesOver(int references, int network, float netLead) {
  const char read = kMrzGlyphs[references], seen = kMrzGlyphs[network];
  if (mrzMarredGlyph(read, seen)) return true;
  return std::any_of(kOverrules.begin(), kOverrules.end(), [&](const Overrule& o) {
    return o.read == read && o.seen == seen && netLead >= o.sure;
  });
}

// Where the references read a 1 and the network prefers an I, an A or an R
// and it an X, a 6 or an E and it a G, or an O and it a B, the references
// are right on printed zones nearly every time: its preference is not heard.
bool referencesHold(int references, int network) {
  constexpr std::array<std::pair<char, char>, 6> kHeld = {
      {{'1', 'I'}, {'A', 'X'}, {'R', 'X'}, {'6', 'G'}, {'E', 'G'}, {'O', 'B'}}};
  return std::find(kHeld.begin(), kHeld.end(), std::pair{kMrzGlyphs[references], kMrzGlyphs[network]}) !=
         kHeld.end();
}

// The `count` best glyphs of a cell, best first.
std::array<int, kMrzGlyphCount> bestGlyphs(const MrzCellScores& cell, int count) {
  std::array<int, kMrzGlyphCount> order{};
  std::iota(order.begin(), order.end(), 0);
  std::partial_sort(order.begin(), order.begin() + count, order.end(), [&](int a, int b) {
    return cell[static_cast<std::size_t>(a)] > cell[static_cast<std::size_t>(b)];
  });
  return order;
}

}  // namespace

MrzGlyphClassifier::Styles MrzGlyphClassifier::softStyles() {
  Styles soft;
  for (std::size_t w = 0; w < kWeights.size(); ++w) soft.set(w * kLooks + kSoft);
  return soft;
}

std::filesystem::path MrzGlyphClassifier::findFont() {
  const std::filesystem::path path = "/usr/share/fonts/opentype/ocr-b/OCRB.otf";
  std::error_code ec;
  return std::filesystem::exists(path, ec) ? path : std::filesystem::path();
}

std::shared_ptr<const MrzGlyphClassifier> MrzGlyphClassifier::create(const std::filesystem::path& fontFile,
                                                                    const std::filesystem::path& netFile) {
  const auto drawing = MrzGlyphDrawing::load(fontFile);
  if (!drawing) return nullptr;
  try {
    const cv::Rect cell = drawing->cell();
    const auto& heights = drawing->inkHeights();
    const double capital = drawing->capitalHeight();
    auto out = std::make_shared<MrzGlyphClassifier>();
    out->cellAspect_ = cell.width / capital;
    double letters = 0, digits = 0;
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      const int height = heights[static_cast<std::size_t>(g)];
      out->glyphHeightRatios_[static_cast<std::size_t>(g)] = height / capital;
      if (g < 36) (g < 10 ? digits : letters) += height;
    }
    out->kindHeightRatios_ = {heights[kMrzFiller] / capital, letters / 26 / capital, digits / 10 / capital};
    if (!netFile.empty()) {
      out->net_ = MrzGlyphNet::load(netFile, kArea);
      if (!out->net_) return nullptr;
    }
    for (int g = 0; g < kMrzGlyphCount; ++g) {
      const cv::Mat& canvas = drawing->canvas(g);
      // Stroke weights from hairline to heavy dot gain (ink is dark, so a
      // dilation thins it), then sharp, soft and coarse renderings.
      int style = -1;
      for (int weight : kWeights) {
        cv::Mat weighted;
        if (weight == 0) {
          weighted = canvas;
        } else {
          const int r = std::abs(weight);
          const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1));
          if (weight < 0) cv::dilate(canvas, weighted, kernel);
          else cv::erode(canvas, weighted, kernel);
        }
        for (int look = 0; look < kLooks; ++look) {
          ++style;
          // A sharp hairline was no cell's closest reference in some 90,000
          // test cells (its soft and coarse renderings match better): it
          // would cost a twelfth of every comparison for nothing.
          if (weight < 0 && look == kSharp) continue;
          cv::Mat rendered = weighted(cell).clone();
          if (look == kSoft) {
            cv::GaussianBlur(rendered, rendered, cv::Size(0, 0), MrzGlyphDrawing::kCapitalHeight / 10.0);
          }
          if (look == kCoarse) {
            // Drawn about seven pixels tall, as a distant or cheap camera sees it.
            cv::Mat small;
            cv::resize(rendered, small, cv::Size(), 0.15, 0.15, cv::INTER_AREA);
            cv::resize(small, rendered, rendered.size(), 0, 0, cv::INTER_LINEAR);
          }
          cv::Mat reduced = reducedTo(rendered, kWidth, kHeight);
          if (reduced.empty()) continue;
          out->references_.push_back(reduced);
          out->fineReferences_.push_back(reducedTo(rendered, kFineWidth, kFineHeight));
          out->glyphOf_.push_back(g);
          out->styleOf_.push_back(style);
        }
      }
    }
    return out;
  } catch (const cv::Exception&) {
    return nullptr;
  }
}

std::vector<MrzCellScores> MrzGlyphClassifier::classify(const std::vector<cv::Mat>& windows, const Styles& styles,
                                                         std::vector<int>* winners) const {
  std::vector<MrzCellScores> scores(windows.size());
  if (winners) winners->assign(windows.size(), -1);
  for (auto& cell : scores) cell.fill(-1.0F);
  if (windows.empty() || references_.empty()) return scores;
  // Only the references of the wanted styles take part.
  std::vector<int> chosen;
  for (int r = 0; r < references_.rows; ++r) {
    if (styles[static_cast<std::size_t>(styleOf_[static_cast<std::size_t>(r)])]) chosen.push_back(r);
  }
  // Each cell centred, against every chosen reference, in single precision:
  // a cell scores the same whatever batch it comes in.
  std::vector<std::vector<float>> centred;
  std::vector<std::size_t> sized;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    const cv::Mat& w = windows[i];
    if (w.type() != CV_32F || w.cols != kWidth + 2 || w.rows != kHeight + 2) continue;
    centred.push_back(patch(w, 1, 1));
    sized.push_back(i);
  }
  const auto level = normaliseCells(centred);
  std::vector<std::size_t> usable;
  std::vector<const float*> usableCells;
  for (std::size_t k = 0; k < sized.size(); ++k) {
    if (!level[k]) continue;
    usable.push_back(sized[k]);
    usableCells.push_back(centred[k].data());
  }
  std::vector<const float*> chosenRows;
  for (const int r : chosen) chosenRows.push_back(references_.ptr<float>(r));
  std::vector<std::array<int, kMrzGlyphCount>> closestOf(windows.size());
  for (std::size_t from = 0; from < usable.size(); from += kCellsPerPass) {
    const std::size_t count = std::min(kCellsPerPass, usable.size() - from);
    const auto cells = passFrom(usableCells, from);
    const auto keep = [&](int r, const std::array<float, kCellsPerPass>& s) {
      const auto g = static_cast<std::size_t>(glyphOf_[static_cast<std::size_t>(r)]);
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = usable[from + k];
        if (s[k] > scores[i][g]) {
          scores[i][g] = s[k];
          closestOf[i][g] = styleOf_[static_cast<std::size_t>(r)];
        }
      }
    };
    // Each reference kept in the order chosen: a tie goes to the first.
    cellDotsEach(cells, chosenRows, kArea, [&](std::size_t k, const auto& dots) { keep(chosen[k], dots); });
  }
  for (const std::size_t i : usable) {
    auto& cell = scores[i];
    const auto& closest = closestOf[i];
    if (winners) winners->at(i) = closest[static_cast<std::size_t>(std::max_element(cell.begin(), cell.end()) - cell.begin())];
    // A clear winner stays; close calls are compared again, shifted, for
    // the closest glyphs only.
    const auto order = bestGlyphs(cell, 3);
    if (cell[static_cast<std::size_t>(order[0])] - cell[static_cast<std::size_t>(order[1])] > 0.06F) continue;
    static constexpr int kShifts[8][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 2}, {0, 2}, {2, 0}};
    std::vector<std::vector<float>> moved;
    for (const auto& shift : kShifts) moved.push_back(patch(windows[i], shift[0], shift[1]));
    const auto movedLevel = normaliseCells(moved);
    std::vector<const float*> shifted;
    for (std::size_t k = 0; k < moved.size(); ++k) {
      if (movedLevel[k]) shifted.push_back(moved[k].data());
    }
    for (const int r : chosen) {
      const int g = glyphOf_[static_cast<std::size_t>(r)];
      if (std::find(order.begin(), order.begin() + 3, g) == order.begin() + 3) continue;
      auto& best = cell[static_cast<std::size_t>(g)];
      best = std::max(best, bestDot(shifted, references_.ptr<float>(r), kArea));
    }
  }
  return scores;
}

void MrzGlyphClassifier::settleCloseCalls(std::vector<MrzCellScores>& cells, const std::vector<cv::Mat>& windows) const {
  if (!net_) return;
  // Calls close enough to consult the network, each with its best glyphs.
  std::vector<std::pair<std::size_t, std::array<int, kMrzGlyphCount>>> close;
  std::vector<std::vector<float>> centred;
  for (std::size_t i = 0; i < cells.size() && i < windows.size(); ++i) {
    const cv::Mat& w = windows[i];
    if (w.type() != CV_32F || w.cols != kWidth + 2 || w.rows != kHeight + 2) continue;
    const auto& cell = cells[i];
    const auto order = bestGlyphs(cell, kNetCandidates);
    if (cell[static_cast<std::size_t>(order[0])] - cell[static_cast<std::size_t>(order[1])] >= kNetConsulted) continue;
    close.emplace_back(i, order);
    centred.push_back(patch(w, 1, 1));
  }
  const auto level = normaliseCells(centred);
  std::vector<const float*> inputs;
  std::vector<std::size_t> judged;
  for (std::size_t k = 0; k < close.size(); ++k) {
    if (!level[k]) continue;
    inputs.push_back(centred[k].data());
    judged.push_back(k);
  }
  const auto views = net_->judge(inputs);
  for (std::size_t j = 0; j < judged.size(); ++j) {
    const auto& [i, order] = close[judged[j]];
    auto& cell = cells[i];
    const auto& view = views[j];
    // Best first; ranked again when the network overrules the references.
    auto ranked = order;
    const auto at = [&](int c) { return static_cast<std::size_t>(ranked[static_cast<std::size_t>(c)]); };
    const float top = cell[at(0)];
    std::size_t preferred = at(0);
    for (int c = 1; c < kNetCandidates && top - cell[at(c)] < kNetConsulted; ++c) {
      if (view[at(c)] > view[preferred]) preferred = at(c);
    }
    if (preferred != at(0)) {
      if (!networkTakesOver(ranked[0], static_cast<int>(preferred), view[preferred] - view[at(0)])) {
        // A filler's cell takes in the edge of the glyph beside it, which the
        // network, taught on glyphs drawn alone, reads as a K, a Q or a G:
        // against a filler the references read, it is not heard.
        if (ranked[0] != kMrzFiller && !referencesHold(ranked[0], static_cast<int>(preferred))) cell[preferred] = top;
        continue;
      }
      // Overruled, the two glyphs trade scores and the call is weighed as
      // one the network agrees with.
      std::swap(cell[preferred], cell[at(0)]);
      ranked = bestGlyphs(cell, kFineCandidates);
    }
    if (top - cell[at(1)] >= kNetCloseCall) continue;
    for (int c = 1; c < kFineCandidates; ++c) {
      const float coarseShort = top - cell[at(c)];
      const float lead = digitBlindTwins(ranked[0], ranked[static_cast<std::size_t>(c)]) ? kNetTwinLead : kNetLead;
      const float netShort = std::min(lead, kNetGapScale * (view[preferred] - view[at(c)]));
      cell[at(c)] = top - ((1.0F - kNetWeight) * coarseShort + kNetWeight * netShort);
    }
  }
}

MrzCellScores MrzGlyphClassifier::refine(const MrzCellScores& cell, const cv::Mat& fineWindow,
                                         const Styles& styles) const {
  if (fineWindow.type() != CV_32F || fineWindow.cols != kFineWidth + 2 * kFineBorder ||
      fineWindow.rows != kFineHeight + 2 * kFineBorder || fineReferences_.empty()) {
    return cell;
  }
  const auto order = bestGlyphs(cell, kFineCandidates);
  const auto candidate = [&](int g) {
    return static_cast<int>(std::find(order.begin(), order.begin() + kFineCandidates, g) - order.begin());
  };
  std::vector<std::pair<int, int>> rows;  // reference, candidate
  for (int r = 0; r < fineReferences_.rows; ++r) {
    const auto k = static_cast<std::size_t>(r);
    const int c = candidate(glyphOf_[k]);
    if (c < kFineCandidates && styles[static_cast<std::size_t>(styleOf_[k])]) rows.emplace_back(r, c);
  }
  if (rows.empty()) return cell;
  std::vector<std::vector<float>> moved;
  for (int dy = 0; dy <= 2 * kFineBorder; ++dy) {
    for (int dx = 0; dx <= 2 * kFineBorder; ++dx) moved.push_back(patch(fineWindow, dx, dy, kFineWidth, kFineHeight));
  }
  const auto level = normaliseCells(moved);
  if (std::find(level.begin(), level.end(), false) != level.end()) return cell;
  std::vector<const float*> shifted;
  for (const auto& m : moved) shifted.push_back(m.data());
  std::array<float, kFineCandidates> fine{};
  fine.fill(-1.0F);
  for (const auto& [r, c] : rows) {
    auto& best = fine[static_cast<std::size_t>(c)];
    best = std::max(best, bestDot(shifted, fineReferences_.ptr<float>(r), kFineWidth * kFineHeight));
  }
  // Each candidate falls short of the best by the mean of what it falls
  // short by in either look: the best score keeps its scale, and a glyph
  // the finer look rejects loses the lead it had.
  const float top = cell[static_cast<std::size_t>(order[0])];
  const float fineTop = *std::max_element(fine.begin(), fine.end());
  MrzCellScores out = cell;
  for (int c = 0; c < kFineCandidates; ++c) {
    const auto g = static_cast<std::size_t>(order[static_cast<std::size_t>(c)]);
    const float coarseShort = top - cell[g], fineShort = fineTop - fine[static_cast<std::size_t>(c)];
    out[g] = top - ((1.0F - kFineWeight) * coarseShort + kFineWeight * fineShort);
  }
  return out;
}

}  // namespace ardenlume::platform
