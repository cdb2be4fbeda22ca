/*
 * Short forms for layout constraints and rounded corners on views. The edge helpers meet in
 * anchor, which fillSuperview calls with the parent's four edges and which hands fixed sizes on to
 * anchorSize. Constraints made through anchors are activated at once and not returned, so a second
 * call adds to the first instead of replacing it.
 */
#include "ardenlume/view_extensions.hpp"

#include <map>

namespace ardenlume {

using platform::ConstraintPtr;

void addConstraintsWithFormat(platform::View& receiver, const std::string& format,
                              std::initializer_list<platform::ViewPtr> views) {
  std::map<std::string, platform::ViewPtr> named;
  std::size_t index = 0;
  for (const auto& view : views) {
    if (view) view->translatesAutoresizingMaskIntoConstraints = false;
    // A null view still uses up its number, so names follow argument positions: for {a, null, b},
    // b is "v2".
    named["v" + std::to_string(index++)] = view;
  }
  receiver.addConstraints(platform::constraintsWithVisualFormat(format, named));
}

void setCornerRadius(platform::View& view, double radius, bool masksToBounds) {
  view.layer()->cornerRadius = radius;
  view.layer()->masksToBounds = masksToBounds;
  view.clipsToBounds = masksToBounds;
}

void fillSuperview(platform::View& view) {
  auto parent = view.superview();
  if (!parent) {
    // Without a parent there is nothing to pin to; the call's one effect is to turn off the
    // autoresizing translation.
    anchor(view, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    return;
  }
  anchor(view, parent->topAnchor(), parent->leadingAnchor(), parent->bottomAnchor(), parent->trailingAnchor());
}

void anchor(platform::View& view, std::optional<platform::LayoutAnchor> top,
            std::optional<platform::LayoutAnchor> leading, std::optional<platform::LayoutAnchor> bottom,
            std::optional<platform::LayoutAnchor> trailing, platform::EdgeInsets padding, SizeConstants size) {
  view.translatesAutoresizingMaskIntoConstraints = false;
  if (top) view.topAnchor().constraint(*top, padding.top)->activate();
  if (leading) view.leadingAnchor().constraint(*leading, padding.left)->activate();
  // Bottom and trailing offsets are negated because positive constants point down and towards the
  // trailing side: a padding of 10 ends the view 10 points inside the edge.
  if (bottom) view.bottomAnchor().constraint(*bottom, -padding.bottom)->activate();
  if (trailing) view.trailingAnchor().constraint(*trailing, -padding.right)->activate();
  anchorSize(view, size);
}

// Unlike anchor and alignCenter, neither anchorSize overload turns off the autoresizing
// translation, so a caller using one alone has to do that itself.
void anchorSize(platform::View& view, platform::View& other) {
  view.widthAnchor().constraint(other.widthAnchor())->activate();
  view.heightAnchor().constraint(other.heightAnchor())->activate();
}

void anchorSize(platform::View& view, SizeConstants size) {
  // Zero stands for "not given", so this helper cannot pin a side to zero length.
  if (size.width != 0) view.widthAnchor().constraint(size.width)->activate();
  if (size.height != 0) view.heightAnchor().constraint(size.height)->activate();
}

void alignCenter(platform::View& view, platform::View& other) {
  view.translatesAutoresizingMaskIntoConstraints = false;
  view.centerXAnchor().constraint(other.centerXAnchor())->activate();
  view.centerYAnchor().constraint(other.centerYAnchor())->activate();
}

}  // namespace ardenlume
