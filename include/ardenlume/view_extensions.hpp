#pragma once
// Layout shortcuts on views; every one activates the constraints it makes.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/platform/view.hpp"

namespace ardenlume {

// Constraints of a visual format whose views are named "v0", "v1", ... in
// the order given; each view stops translating its autoresizing mask.
void addConstraintsWithFormat(platform::View& receiver, const std::string& format,
                              std::initializer_list<platform::ViewPtr> views);

// Rounds the view's layer; the flag sets both layer masking and clipping.
void setCornerRadius(platform::View& view, double radius, bool masksToBounds);

// Pins the view's four edges to its superview's (those that exist).
void fillSuperview(platform::View& view);

struct SizeConstants {
  double width = 0, height = 0;  // 0: no constraint
};

// Edges given: top + padding.top, leading + padding.left, bottom -
// padding.bottom, trailing - padding.right; non-zero sizes as constants.
void anchor(platform::View& view, std::optional<platform::LayoutAnchor> top,
            std::optional<platform::LayoutAnchor> leading, std::optional<platform::LayoutAnchor> bottom,
            std::optional<platform::LayoutAnchor> trailing, platform::EdgeInsets padding = {},
            SizeConstants size = {});

// Same width and height as `other`.
void anchorSize(platform::View& view, platform::View& other);
// Width and height constants, each only when not zero.
void anchorSize(platform::View& view, SizeConstants size);
// Same centre as `other`.
void alignCenter(platform::View& view, platform::View& other);

}  // namespace ardenlume
