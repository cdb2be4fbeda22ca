#pragma once
// Layout shortcuts on views; every one activates the constraints it makes.

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/view.hpp"

namespace ardenlume {

// Constraints of a visual format whose views are named "v0", "v1", ... in
// the order given; each view stops translating its autoresizing mask.
ARDENLUME_EXPORT void addConstraintsWithFormat(platform::View& receiver, const std::string& format,
                              std::initializer_list<platform::ViewPtr> views);

// Rounds the view's layer; the flag sets both layer masking and clipping.
ARDENLUME_EXPORT void setCornerRadius(platform::View& view, double radius, bool masksToBounds);

// Pins the view's four edges to its superview's (those that exist).
ARDENLUME_EXPORT void fillSuperview(platform::View& view);

struct ARDENLUME_EXPORT SizeConstants {
  double width = 0, height = 0;  // 0: no constraint
};

// Edges given: top + padding.top, leading + padding.left, bottom -
// padding.bottom, trailing - padding.right; non-zero sizes as constants.
ARDENLUME_EXPORT void anchor(platform::View& view, std::optional<platform::LayoutAnchor> top,
            std::optional<platform::LayoutAnchor> leading, std::optional<platform::LayoutAnchor> bottom,
            std::optional<platform::LayoutAnchor> trailing, platform::EdgeInsets padding = {},
            SizeConstants size = {});

// Same width and height as `other`.
ARDENLUME_EXPORT void anchorSize(platform::View& view, platform::View& other);
// Width and height constants, each only when not zero.
ARDENLUME_EXPORT void anchorSize(platform::View& view, SizeConstants size);
// Same centre as `other`.
ARDENLUME_EXPORT void alignCenter(platform::View& view, platform::View& other);

}  // namespace ardenlume
