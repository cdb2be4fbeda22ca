#pragma once
// Finds the machine-readable zone in a grey picture: long, thin runs of
// characters found on a half-size view, grouped into two- or three-line zones
// of matching lines, and read until one decodes.

#include <deque>
#include <optional>
#include <opencv2/core.hpp>
#include <utility>
#include <vector>

#include "platform/mrz_format_decoder.hpp"
#include "platform/mrz_line_grid.hpp"

namespace ardenlume::platform {

struct MrzZoneBudget {
  // Line readings per picture; a group of lines costs one per line not yet read.
  int lineReads = 8;
  // Only locating: lines are read only when groups compete.
  bool locateOnly = false;
  // Only a zone that decodes is wanted: a group's last line is left unread
  // when the lines before it already keep the group from decoding, so the
  // group returned when none decodes may be another.
  bool textOnly = false;
  MrzDecoderSettings decoder;
};

struct MrzZone {
  // Top to bottom, in pixels of the picture searched.
  std::vector<MrzLineCandidate> lines;
  // The text when the lines decode as a zone.
  std::optional<MrzZoneText> text;
};

// Readings of lines in one picture, each taken once: a search that finds a
// line again where one was read before (the same picture searched twice)
// takes that reading instead of reading it again.
class MrzLineReadings {
 public:
  MrzLineReadings(cv::Mat grey, const MrzGlyphClassifier& classifier);
  [[nodiscard]] const cv::Mat& picture() const { return grey_; }
  // The line's reading; a line of the very same geometry is read only once.
  [[nodiscard]] const std::optional<MrzLineRead>& of(const MrzLineCandidate& line);
  // How many lines were read.
  [[nodiscard]] std::size_t size() const { return taken_.size(); }

 private:
  cv::Mat grey_;
  const MrzGlyphClassifier& classifier_;
  // A few lines per picture: looked through in turn. A deque, so that a
  // reading handed out stays where it is while more are taken.
  std::deque<std::pair<MrzLineCandidate, std::optional<MrzLineRead>>> taken_;
};

// Lines that look like a zone's, before any is read: long, thin, with the
// texture of characters (page and card edges, stripes and rules have none).
[[nodiscard]] std::vector<MrzLineCandidate> findMrzLineCandidates(const cv::Mat& grey);

// The zone that decodes, else the most zone-like group of lines; nothing
// when no group of lines looks like one. When only locating and a single
// group holds every candidate line, it is returned unread.
[[nodiscard]] std::optional<MrzZone> findMrzZone(const cv::Mat& grey, const MrzGlyphClassifier& classifier,
                                                 const MrzZoneBudget& budget = {});
// The same, in the picture of `readings`, taking and keeping its readings.
[[nodiscard]] std::optional<MrzZone> findMrzZone(MrzLineReadings& readings, const MrzZoneBudget& budget = {});

// The given lines read and decoded as one zone (top to bottom); the text is
// missing when a line does not read or the lines do not decode (lines after
// those that already rule out a decode are not read).
[[nodiscard]] MrzZone readMrzZone(const cv::Mat& grey, std::vector<MrzLineCandidate> lines,
                                  const MrzGlyphClassifier& classifier, const MrzDecoderSettings& decoder = {});
[[nodiscard]] MrzZone readMrzZone(MrzLineReadings& readings, std::vector<MrzLineCandidate> lines,
                                  const MrzDecoderSettings& decoder = {});

}  // namespace ardenlume::platform
