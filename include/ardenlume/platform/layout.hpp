#pragma once
// Layout constraints kept as data: nothing solves them here, a host's toolkit
// (or a test) reads them from the views that own them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"

namespace ardenlume::platform {

class View;

enum class LayoutAttribute { none, top, leading, bottom, trailing, width, height, centerX, centerY };

// firstItem.firstAttribute == secondItem.secondAttribute * multiplier + constant
struct ARDENLUME_EXPORT LayoutConstraint : std::enable_shared_from_this<LayoutConstraint> {
  std::weak_ptr<View> firstItem;
  LayoutAttribute firstAttribute = LayoutAttribute::none;
  std::weak_ptr<View> secondItem;
  LayoutAttribute secondAttribute = LayoutAttribute::none;
  double multiplier = 1;
  double constant = 0;
  // Anchored to the safe area of the item rather than its edges.
  bool firstToSafeArea = false;
  bool secondToSafeArea = false;
  bool active = false;
  // Where the constraint came from, e.g. the visual format text.
  std::string identifier;

  // The view the constraint is installed on while active.
  std::weak_ptr<View> owner;

  // Installs the constraint on the nearest common ancestor of its items
  // (nothing happens for items in unrelated trees).
  void activate();
  void deactivate();
};
using ConstraintPtr = std::shared_ptr<LayoutConstraint>;

ARDENLUME_EXPORT void activateConstraints(const std::vector<ConstraintPtr>& constraints);

class ARDENLUME_EXPORT LayoutAnchor {
 public:
  LayoutAnchor(std::weak_ptr<View> view, LayoutAttribute attribute, bool safeArea = false)
      : view_(std::move(view)), attribute_(attribute), safeArea_(safeArea) {}

  // Inactive constraints relating this anchor to another.
  [[nodiscard]] ConstraintPtr constraint(const LayoutAnchor& equalTo, double constant = 0) const;
  // Inactive width or height constraint to a constant.
  [[nodiscard]] ConstraintPtr constraint(double equalToConstant) const;

 private:
  std::weak_ptr<View> view_;
  LayoutAttribute attribute_;
  bool safeArea_;
};

// The constraints of a visual format ("H:|-8-[v0]-8-|", "V:|[v0][v1(==40)]|"),
// inactive, each carrying the format as its identifier. Views, spacings
// ("-N-", "-" for the standard 8) and explicit sizes "(==N)" are understood;
// an unknown name or malformed text gives no constraints.
[[nodiscard]] ARDENLUME_EXPORT std::vector<ConstraintPtr> constraintsWithVisualFormat(
    const std::string& format, const std::map<std::string, std::shared_ptr<View>>& views);

}  // namespace ardenlume::platform
