#pragma once
// Close calls judged against the zone's own print. The glyph references are
// the font drawn in a few generic styles; a frame's print (dot gain, blur,
// sampling) matches none exactly, and the difference swamps the few pixels
// that tell N from H. Cells of the same zone that are known for sure (those
// a check digit vouches for, and those read with a wide lead) show each glyph
// under this frame's own degradation: a doubtful cell is compared with them.
// A nought and an O (8 and S, 5 and S, 6 and G) where either may stand are told apart
// by the zone's own digits of dates and check digits, which no lookalike
// letter can take the place of.

#include <optional>
#include <vector>

#include "platform/mrz_format_decoder.hpp"
#include "platform/mrz_line_grid.hpp"

namespace ardenlume::platform {

// The lines decoded as one zone, close calls judged against the zone's own
// print; nothing when the lines' grids, where known, do not start in one
// column.
[[nodiscard]] std::optional<MrzZoneText> decodeMrzZone(const std::vector<MrzLineRead>& lines,
                                                       const MrzDecoderSettings& settings = {});

// Whether a zone's first lines already keep it from decoding as above,
// whatever the rest say: refused on a cell the zone's print will not look at
// again, or on more than one cell it would have to settle.
[[nodiscard]] bool mrzZoneRuledOut(const std::vector<MrzLineRead>& firstLines, std::size_t lineCount,
                                   const MrzDecoderSettings& settings = {});

}  // namespace ardenlume::platform
