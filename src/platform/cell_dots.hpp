#pragma once
// Glyph cells against one reference, a few cells at once: the inner loop of
// the glyph classifier. Each cell's sum is formed in eight running lanes over
// the values in order, the lanes then added in order, then the values left
// over, so that a cell scores the same bit for bit on every path.

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace ardenlume::platform {

constexpr std::size_t kCellsPerPass = 4;

// The cells from `from` on, kCellsPerPass of them: a short last pass repeats
// its first cell, whose repeats are not kept.
[[nodiscard]] std::array<const float*, kCellsPerPass> passFrom(const std::vector<const float*>& cells,
                                                               std::size_t from);

// The dot product of each of the cells with `reference`, `length` values each.
[[nodiscard]] std::array<float, kCellsPerPass> cellDots(const std::array<const float*, kCellsPerPass>& cells,
                                                        const float* reference, int length);

// The same on four-wide vectors only, whatever the processor offers.
[[nodiscard]] std::array<float, kCellsPerPass> cellDotsFourWide(const std::array<const float*, kCellsPerPass>& cells,
                                                                const float* reference, int length);

// The cells against two references at once, each dot product as cellDots()
// forms it: loading each cell once for both references does more sums per
// value loaded, which is what limits the one-reference pass.
using CellDotPairs = std::array<std::array<float, kCellsPerPass>, 2>;
[[nodiscard]] CellDotPairs cellDotsTwice(const std::array<const float*, kCellsPerPass>& cells, const float* first,
                                         const float* second, int length);

// The cells against each of `references` in order, two at a time and an odd
// last one alone: `visit(k, dots)` receives the k-th reference's products.
using CellDotsVisit = std::function<void(std::size_t, const std::array<float, kCellsPerPass>&)>;
void cellDotsEach(const std::array<const float*, kCellsPerPass>& cells, const std::vector<const float*>& references,
                  int length, const CellDotsVisit& visit);

// Each cell brought to zero mean and unit length, in place: its sum and its
// squared length each added up value by value in order, so that a cell comes
// out the same bit for bit alone or with others. A flat cell (squared length
// below 1e-6) is only centred and reported false.
[[nodiscard]] bool normaliseCell(std::vector<float>& cell);
// The same for several cells of one length, whose running sums are formed
// side by side rather than each waiting on its own.
[[nodiscard]] std::vector<bool> normaliseCells(std::vector<std::vector<float>>& cells);

}  // namespace ardenlume::platform
