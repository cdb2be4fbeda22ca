#pragma once
// A document outline: four corners in image coordinates (origin top left,
// y growing downwards) unless a caller says otherwise.

#include "ardenlume/platform/geometry.hpp"

namespace ardenlume {

struct Quadrilateral {
  Point topLeft;
  Point topRight;
  Point bottomRight;
  Point bottomLeft;
  friend bool operator==(const Quadrilateral&, const Quadrilateral&) = default;
};

}  // namespace ardenlume
