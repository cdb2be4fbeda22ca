#include "platform/mrz_line_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/mrz_zone_exemplars.hpp"
#include "platform/opencv_image.hpp"

namespace ardenlume::platform {
namespace {

// A line's box in the picture, normalised with the origin at the bottom left.
Rect normalisedBox(const MrzLineCandidate& line, double width, double height) {
  // Blank paper around the characters: the band cut from these boxes must
  // hold whole characters whatever the slant.
  MrzLineCandidate grown = line;
  grown.length += 1.0F * line.height;
  grown.height *= 1.8F;
  const cv::Rect2f box = grown.box().boundingRect2f();
  const double left = std::max(0.0, static_cast<double>(box.x)), top = std::max(0.0, static_cast<double>(box.y));
  const double right = std::min(width, static_cast<double>(box.x + box.width));
  const double bottom = std::min(height, static_cast<double>(box.y + box.height));
  return {left / width, 1.0 - bottom / height, std::max(0.0, right - left) / width, std::max(0.0, bottom - top) / height};
}

// Whether two grey pictures of one size show the same thing: a band and the
// band as the MRZ screen filters it (sharpened) correlate above 0.94,
// another frame or another document far less.
bool samePicture(const cv::Mat& a, const cv::Mat& b) {
  constexpr double kSamePicture = 0.9;
  if (a.empty() || a.size() != b.size() || a.type() != b.type()) return false;
  cv::Scalar meanA, deviationA, meanB, deviationB;
  cv::meanStdDev(a, meanA, deviationA);
  cv::meanStdDev(b, meanB, deviationB);
  if (deviationA[0] <= 0 || deviationB[0] <= 0) return false;
  const double n = static_cast<double>(a.total());
  const double covariance = a.dot(b) / n - meanA[0] * meanB[0];
  return covariance / (deviationA[0] * deviationB[0]) > kSamePicture;
}

// Whether a line reaches out of the picture by more than a twentieth of its
// height (what fitting its box may be out by): the bottom line of a page
// pushed past the cut-out's edge shows only the tops of its characters,
// which match other glyphs well enough to read as a number that passes its
// digit.
bool clippedByEdge(const MrzLineCandidate& line, cv::Size picture) {
  constexpr float kOutAtMost = 0.05F;
  cv::Point2f corners[4];
  line.box().points(corners);
  const float allowed = kOutAtMost * line.height;
  return std::any_of(std::begin(corners), std::end(corners), [&](const cv::Point2f& c) {
    return c.x < -allowed || c.y < -allowed || c.x > static_cast<float>(picture.width) + allowed ||
           c.y > static_cast<float>(picture.height) + allowed;
  });
}

// Whether a line's strokes run into an edge of the picture. Cut through its
// feet on a level page, a line's box shrinks to what is left of the ink and
// stays inside the picture, and ZE18 reads as 7P1R, which passes both
// digits; the picture's last row then crosses its strokes where the box
// comes close to it, one after another.
bool inkAtEdge(const cv::Mat& grey, const MrzLineCandidate& line) {
  // Nearer the edge than this (in line heights) a line may be cut; a line
  // just clear of it is a little further, and no ink of its own reaches it.
  constexpr float kNear = 0.25F;
  // Strokes cut across darken a quarter of the stretch where the box comes
  // that close; a blurred line just clear of the edge, up to a seventh.
  constexpr double kInkShare = 0.2;
  // Cut through its feet, a line is crossed about once per character (a
  // line height along it); half that is asked for.
  constexpr float kRunsPerCharacter = 0.5F;
  if (grey.type() != CV_8UC1 || grey.empty()) return false;
  const cv::Rect box = cv::Rect(line.box().boundingRect()) & cv::Rect(0, 0, grey.cols, grey.rows);
  if (box.empty()) return false;
  const float near = kNear * line.height;
  const auto within = [&](int distance) { return static_cast<float>(distance) <= near; };
  const bool top = within(box.y), bottom = within(grey.rows - box.br().y), left = within(box.x),
             right = within(grey.cols - box.br().x);
  if (!top && !bottom && !left && !right) return false;
  cv::Mat binary;
  const double ink = cv::threshold(grey(box), binary, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  std::vector<cv::Point2f> outline(4);
  line.box().points(outline.data());
  int looked = 0, dark = 0, runs = 0;
  // Along one edge from `from`, `count` steps; `toEdge` points out of the picture.
  const auto scan = [&](cv::Point from, cv::Point step, int count, cv::Point2f toEdge) {
    bool wasDark = false;
    for (int k = 0; k < count; ++k) {
      const cv::Point at = from + step * k;
      // Only where the box comes within `near` of the edge pixel.
      if (cv::pointPolygonTest(outline, cv::Point2f(at) - toEdge * near, false) < 0) {
        wasDark = false;
        continue;
      }
      const bool isDark = grey.at<std::uint8_t>(at) <= ink;
      ++looked;
      dark += isDark ? 1 : 0;
      runs += isDark && !wasDark ? 1 : 0;
      wasDark = isDark;
    }
  };
  if (top) scan({box.x, 0}, {1, 0}, box.width, {0, -1});
  if (bottom) scan({box.x, grey.rows - 1}, {1, 0}, box.width, {0, 1});
  if (left) scan({0, box.y}, {0, 1}, box.height, {-1, 0});
  if (right) scan({grey.cols - 1, box.y}, {0, 1}, box.height, {1, 0});
  // A stretch shorter than about a character tells nothing. Strokes are
  // crossed one after another, a page's edge or a dark table beyond it in
  // one long run.
  const float characters = static_cast<float>(looked) / line.height;
  return characters >= 1 && dark >= kInkShare * looked && static_cast<float>(runs) >= kRunsPerCharacter * characters;
}

}  // namespace

MrzLineReader::MrzLineReader(const std::filesystem::path& fontFile, MrzZoneBudget budget)
    : classifier_(MrzGlyphClassifier::create(fontFile)), budget_(budget) {}

std::optional<std::vector<Rect>> MrzLineReader::detectTextRectangles(const Image& image) {
  if (image.empty() || !classifier_) return std::nullopt;
  try {
    const cv::Mat grey = greyMat(uprightMat(image));
    std::vector<Rect> boxes;
    MrzZoneBudget locating = budget_;
    locating.locateOnly = true;
    std::optional<Located> located;
    if (auto zone = findMrzZone(grey, *classifier_, locating)) {
      located = Located{zone->lines, {}, std::move(zone->text), {}};
      for (const auto& line : zone->lines) {
        boxes.push_back(normalisedBox(line, grey.cols, grey.rows));
        const Rect& box = boxes.back();  // origin bottom left
        located->band |= pixelsOfShare({box.x, 1 - box.y - box.height, box.width, box.height}, grey.size());
      }
      if (located->text) located->bandPixels = grey(located->band).clone();
      // Pixels the picture does not own may be gone by the time the band is read.
      located->picture = grey.u ? grey : grey.clone();
    }
    const std::lock_guard lock(locatedMutex_);
    located_ = std::move(located);
    return boxes;
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
}

CancelablePtr MrzLineReader::recognizeText(const ImagePtr& image, const TextRecognitionRequest& request,
                                           Completion completion) {
  // Done before returning: there is nothing left to cancel.
  if (completion) recognizeNow(image, request, completion);
  return makeCancelable();
}

std::optional<MrzZone> MrzLineReader::takeLocated(const cv::Mat& grey, cv::Mat& whole, cv::Rect& band) {
  std::optional<Located> located;
  {
    const std::lock_guard lock(locatedMutex_);
    located.swap(located_);
  }
  // Rounding may move the band's edges by a pixel.
  if (!located || std::abs(located->band.width - grey.cols) > 1 || std::abs(located->band.height - grey.rows) > 1) {
    return std::nullopt;
  }
  MrzZone zone;
  zone.lines = std::move(located->lines);
  for (auto& line : zone.lines) line.centre -= cv::Point2f(located->band.tl());
  if (located->text && samePicture(located->bandPixels, grey)) zone.text = std::move(located->text);
  whole = std::move(located->picture);
  band = located->band;
  return zone;
}

// Glare that washes out a full-page visa's last fillers leaves its lines
// found only as long as a smaller visa's, whose digits they pass: nothing
// checks what follows them. Carried on in the picture itself, they read as
// what they are; where they go on in print but do not decode, they are no
// smaller visa's either.
MrzLineReader::ReadOn MrzLineReader::readOnAsFullPageVisa(std::vector<MrzLineCandidate> lines,
                                                          const cv::Mat& whole) const {
  constexpr int kSmallVisaCells = 36, kFullVisaCells = 44;
  // Past a smaller visa's lines lie paper, the page's edge or what is beyond
  // it: no cell there matches a glyph this well, where a full-page visa's
  // fillers, even under glare, do in most of its eight cells.
  constexpr float kPrinted = 0.8F;
  constexpr int kPrintedCellsAtLeast = 6;
  ReadOn out;
  std::vector<MrzLineRead> reads;
  bool goOn = true;
  for (MrzLineCandidate& line : lines) {
    const float more = line.length * (static_cast<float>(kFullVisaCells) / kSmallVisaCells - 1);
    const float angle = line.angleDegrees * static_cast<float>(CV_PI / 180);
    line.centre += cv::Point2f(std::cos(angle), std::sin(angle)) * (more / 2);
    line.length += more;
    if (clippedByEdge(line, whole.size())) return out;
    auto read = readMrzLine(whole, line, *classifier_, kFullVisaCells);
    if (!read || read->cellCount != kFullVisaCells) return out;
    const auto printed = std::count_if(read->cells.begin() + kSmallVisaCells, read->cells.end(), [&](const auto& cell) {
      return *std::max_element(cell.begin(), cell.end()) >= kPrinted;
    });
    goOn = goOn && printed >= kPrintedCellsAtLeast;
    reads.push_back(std::move(*read));
  }
  auto text = decodeMrzZone(reads, budget_.decoder);
  if (text && text->format == MrzFormat::mrvA) out.fullPage = std::move(text);
  else out.linesGoOn = goOn;
  return out;
}

void MrzLineReader::recognizeNow(const ImagePtr& image, const TextRecognitionRequest& request,
                                 const Completion& completion) {
  if (!image || image->empty()) return completion({"The image has no pixels", std::nullopt});
  if (!classifier_) return completion({"The OCR-B glyphs could not be drawn", std::nullopt});
  std::optional<MrzZone> zone;
  cv::Size size;
  try {
    const cv::Mat grey = greyMat(uprightMat(*image));
    size = grey.size();
    // A band cut tight around the zone leaves its first and last characters
    // at the edge, and the zone finder sizes its filters by the picture's
    // width: paper is added around it so that it reads as the cut-out did.
    const int padX = std::max(8, static_cast<int>(0.1 * grey.cols)), padY = std::max(4, static_cast<int>(0.1 * grey.rows));
    cv::Mat padded;
    cv::copyMakeBorder(grey, padded, padY, padY, padX, padX, cv::BORDER_CONSTANT, cv::mean(grey));
    // The band just located is read along the lines found in it, unless
    // locating read them already; only when they do not decode is the zone
    // searched for again, without reading again a line found just where it was.
    MrzLineReadings readings(padded, *classifier_);
    cv::Mat whole;
    cv::Rect band;
    if (auto located = takeLocated(grey, whole, band)) {
      for (auto& line : located->lines) line.centre += cv::Point2f(static_cast<float>(padX), static_cast<float>(padY));
      zone = located->text ? std::move(located) : readMrzZone(readings, std::move(located->lines), budget_.decoder);
    }
    if (!zone || !zone->text) {
      // Only a zone's text is reported from here.
      MrzZoneBudget reading = budget_;
      reading.textOnly = true;
      zone = findMrzZone(readings, reading);
    }
    // Only a zone with text is reported; the edges are looked at for it alone.
    if (zone && zone->text) {
      for (auto& line : zone->lines) line.centre -= cv::Point2f(static_cast<float>(padX), static_cast<float>(padY));
      const auto clipped = [&](const MrzLineCandidate& line) {
        return clippedByEdge(line, size) || inkAtEdge(grey, line);
      };
      if (std::any_of(zone->lines.begin(), zone->lines.end(), clipped)) zone->text.reset();
    }
    // Only where the band handed over is the one cut from that picture.
    const cv::Rect cut(band.tl(), grey.size());
    if (zone && zone->text && zone->text->format == MrzFormat::mrvB && !whole.empty() &&
        (cut & cv::Rect(0, 0, whole.cols, whole.rows)) == cut && samePicture(whole(cut), grey)) {
      auto lines = zone->lines;
      for (auto& line : lines) line.centre += cv::Point2f(band.tl());
      auto on = readOnAsFullPageVisa(std::move(lines), whole);
      if (on.fullPage) zone->text = std::move(on.fullPage);
      else if (on.linesGoOn) zone->text.reset();
    }
  } catch (const cv::Exception& e) {
    return completion({e.what(), std::nullopt});
  }
  std::vector<RecognizedText> observations;
  if (zone && zone->text) {
    const auto maximum = static_cast<std::size_t>(std::max(1, request.maximumCandidates));
    for (std::size_t i = 0; i < zone->lines.size(); ++i) {
      RecognizedText line{normalisedBox(zone->lines[i], size.width, size.height), {zone->text->lines[i]}};
      for (const auto& other : zone->text->alternatives[i]) {
        if (line.candidates.size() >= maximum) break;
        line.candidates.push_back(other);
      }
      observations.push_back(std::move(line));
    }
  }
  completion({std::nullopt, std::move(observations)});
}

}  // namespace ardenlume::platform
