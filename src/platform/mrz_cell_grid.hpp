#pragma once
// The monospaced grid of a zone line's cells, fitted to the column profile
// of the line's ink. Cell i's centre lies at model[0] + model[1] i +
// model[2] i^2 along the line: the pitch may change along a line seen at an
// angle.

#include <array>
#include <optional>
#include <vector>

namespace ardenlume::platform {

struct MrzCellGrid {
  std::array<double, 3> model{};
  int count = 0;
};

// The centre of cell i, and the pitch there.
[[nodiscard]] double gridAt(const std::array<double, 3>& m, double i);
[[nodiscard]] double localPitch(const std::array<double, 3>& m, double i);
// The cell index whose centre lies at x.
[[nodiscard]] double indexAt(const std::array<double, 3>& m, double x);

// The grid of 30, 36 or 44 cells from the ink per column across the line
// (`capital` the capital height in the profile's pixels, `aspect` the font's
// advance over its capital height); nothing when no such grid fits.
[[nodiscard]] std::optional<MrzCellGrid> fitGridToProfile(const std::vector<double>& profile, double capital,
                                                          double aspect);

}  // namespace ardenlume::platform
