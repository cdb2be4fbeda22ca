/*
 * Turns zone characters into score table indexes, which cleanScores uses to place each character's
 * high score.
 */
#include "platform/mrz_glyphs.hpp"

namespace ardenlume::platform {

int mrzGlyphIndex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  if (c == '<') return 36;
  return -1;
}

bool mrzMarredGlyph(char read, char plainer) {
  return (read == 'Q' && plainer == 'G') || (read == 'D' && plainer == 'O');
}

MrzLineScores cleanScores(const std::string& text, float best, float rest) {
  MrzLineScores line;
  for (char c : text) {
    MrzCellScores cell;
    cell.fill(rest);
    // A character outside the set still gets a cell, with every glyph at `rest`, so cells keep
    // matching the text by position.
    if (const int i = mrzGlyphIndex(c); i >= 0) cell[static_cast<std::size_t>(i)] = best;
    line.push_back(cell);
  }
  return line;
}

}  // namespace ardenlume::platform
