#pragma once
// Camera cut-outs of documents of every zone format, drawn unlike the zone
// reader's own references (another cut of OCR-B, other stroke weights, dot
// gain) and spoiled the way real captures are: low resolution, blur and
// motion blur, noise, JPEG, uneven light and glare, keystone and tilt, pages
// filling 70-100 % of the cut-out, card edges and security print near the
// zone. For measuring the zone reader and the MRZ screen's frame path.

#include <string>
#include <vector>

#include "ardenlume/platform/image.hpp"

namespace ardenlume::devkit {

enum class MrzFrameSet {
  // Steady, sharp, well lit; pages fill most of the cut-out.
  clean,
  // Soft, noisy, compressed, unevenly lit, at an angle.
  degraded,
  // Small or distant pages, low resolution, glare, card edges and busy print near the zone.
  hostile,
};

[[nodiscard]] const char* mrzFrameSetName(MrzFrameSet set);

struct MrzTestFrame {
  // The whole portrait camera frame (1080 x 1920, BGR) and where the cut-out lies in it.
  platform::ImagePtr frame;
  int cutOutX = 0, cutOutY = 0, cutOutWidth = 0, cutOutHeight = 0;
  std::vector<std::string> truth;  // the zone's lines
  std::string format;              // "TD1", "TD2", "TD3", "MRV-A" or "MRV-B"
  double pageFill = 1;             // page width over cut-out width
};

// `count` frames of the set, formats in turn, each drawn from `seed` + its index.
[[nodiscard]] std::vector<MrzTestFrame> mrzTestFrames(MrzFrameSet set, int count, unsigned seed = 1);
// The one frame of those at `index`.
[[nodiscard]] MrzTestFrame mrzTestFrame(MrzFrameSet set, int index, unsigned seed = 1);

// The frame's cut-out, as the MRZ screen crops it (a view onto the frame).
[[nodiscard]] platform::ImagePtr mrzCutOut(const MrzTestFrame& frame);

}  // namespace ardenlume::devkit
