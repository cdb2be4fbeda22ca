#pragma once
// A document outline: four corners in image coordinates (origin top left,
// y growing downwards) unless a caller says otherwise.

namespace ardenlume {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct Quadrilateral {
  Point topLeft;
  Point topRight;
  Point bottomRight;
  Point bottomLeft;
  friend bool operator==(const Quadrilateral&, const Quadrilateral&) = default;
};

}  // namespace ardenlume
