#pragma once
// The 37 characters a machine-readable zone is printed with, and the scores a
// reading gives each of them in one cell.

#include <array>
#include <string>
#include <vector>

namespace ardenlume::platform {

inline constexpr int kMrzGlyphCount = 37;
// Index order of every score table: '0'-'9', 'A'-'Z', '<'.
inline constexpr char kMrzGlyphs[kMrzGlyphCount + 1] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ<";
inline constexpr int kMrzFiller = kMrzGlyphCount - 1;  // '<'

[[nodiscard]] int mrzGlyphIndex(char c);  // -1 outside the set

// Whether `read` is `plainer` marred: a Q is a G with a speck by its foot,
// and blur flattens one side of an O into a D. The references then favour
// the marred glyph; a reading of it needs more to stand.
[[nodiscard]] bool mrzMarredGlyph(char read, char plainer);

// How well each glyph matches one cell (normalised correlation, -1..1).
using MrzCellScores = std::array<float, kMrzGlyphCount>;
using MrzLineScores = std::vector<MrzCellScores>;

// Scores that favour `text` clearly: `best` for its characters, `rest` for
// every other glyph (tests and replays).
[[nodiscard]] MrzLineScores cleanScores(const std::string& text, float best = 0.95F, float rest = 0.3F);

}  // namespace ardenlume::platform
