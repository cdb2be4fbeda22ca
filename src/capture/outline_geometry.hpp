#pragma once
// Moving a document outline between the spaces it passes through: the camera
// frame (landscape, as the sensor sees it), the portrait screen, and the
// photo finally taken.

#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/image.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

// The outline with its y axis flipped in a frame of `height` (origin bottom
// left to top left, or back).
[[nodiscard]] Quadrilateral flippedVertically(const Quadrilateral& q, double height);

// An outline of a landscape frame of `frame` pixels (origin top left) drawn on
// a portrait view of `view` points: scaled to fill the view, turned a quarter
// clockwise and centred.
[[nodiscard]] Quadrilateral outlineInView(const Quadrilateral& q, Size frame, Size view);

// Clockwise quarter turns that bring a photo's stored pixels upright.
[[nodiscard]] int quarterTurns(platform::ImageOrientation orientation);

// An outline of a frame of size `from` scaled to a photo whose upright size is
// `to`, where the photo's pixels need `turns` clockwise quarter turns to stand
// upright (the frame's pixels are stored like the photo's). With a quarter
// turn the frame's width runs along the photo's height.
[[nodiscard]] Quadrilateral outlineScaledToPhoto(const Quadrilateral& q, Size from, Size to, int turns);

// The focus square drawn where the user tapped.
inline constexpr double kFocusSquareSide = 80;
[[nodiscard]] Rect focusSquare(Point touch);

}  // namespace ardenlume
