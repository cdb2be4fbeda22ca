#pragma once
// Where the MRZ camera's cut-out lies: on screen, in a camera frame, and the
// page crop handed to the flow.

#include "ardenlume/platform/geometry.hpp"

namespace ardenlume {

struct CutoutParameters {
  double documentFrameRatio = 1.42;  // width over height of the cut-out
  double heightFillRatio = 0.9;      // of the view's width, in portrait
  double widthFillRatio = 0.75;      // of the view's height, in landscape
};

// The cut-out, centred in a view of `bounds`: in portrait (taller than wide)
// its width is heightFillRatio x the view's width; otherwise its height is
// widthFillRatio x the view's height; the other side follows the ratio.
[[nodiscard]] Rect cutoutRect(Size bounds, const CutoutParameters& parameters = {});

// The cut-out in a frame of `frame` pixels, from its rectangle in the capture
// output's normalised coordinates (sensor orientation), for frames delivered
// turned `quarterTurns` clockwise from the sensor (a quarter turn swaps the axes).
[[nodiscard]] Rect cutoutRectInFrame(const Rect& outputRect, Size frame, int quarterTurns);

// The page crop: the cut-out grown by 5 % of its height beyond each side.
[[nodiscard]] Rect pageCropRect(const Rect& cutoutInFrame);

}  // namespace ardenlume
