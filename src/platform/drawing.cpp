/*
 * Records paths as element lists, computes animation values at a given time and maintains the
 * layer tree. A parent holds its sublayers strongly and each sublayer points back weakly, so a
 * parent must itself be owned by a shared pointer for the back link to work.
 */
#include "ardenlume/platform/drawing.hpp"

#include <algorithm>
#include <cmath>

namespace ardenlume::platform {

void BezierPath::moveTo(Point p) {
  elements_.push_back({PathElement::Kind::move, p});
  current_ = p;
}

void BezierPath::addLineTo(Point p) {
  elements_.push_back({PathElement::Kind::line, p});
  current_ = p;
}

// The current point moves to the arc's end: radius 10 around the origin with end angle 0 gives
// (10, 0).
void BezierPath::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
  const Point end{center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle)};
  elements_.push_back({PathElement::Kind::arc, end, center, radius, startAngle, endAngle, clockwise});
  current_ = end;
}

void BezierPath::close() { elements_.push_back({PathElement::Kind::close, current_}); }

double BasicAnimation::valueAt(double t) const {
  if (duration <= 0) return toValue;
  const double cycles = t / duration;
  const double total = repeatCount > 0 ? repeatCount : 1.0;
  if (!std::isinf(total) && cycles >= total * (autoreverses ? 2 : 1)) {
    if (removedOnCompletion) return fromValue;
    return autoreverses ? fromValue : toValue;
  }
  double phase = std::fmod(cycles, autoreverses ? 2.0 : 1.0);
  if (phase > 1.0) phase = 2.0 - phase;  // on the way back
  return fromValue + (toValue - fromValue) * phase;
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // Detaching comes first: within the same parent it shortens the list, and the index is then
  // limited to the new size.
  layer->removeFromSuperlayer();
  layer->superlayer_ = weak_from_this();
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(std::min(index, sublayers_.size())), layer);
}

void Layer::removeFromSuperlayer() {
  auto parent = superlayer_.lock();
  superlayer_.reset();
  if (!parent) return;
  auto& list = parent->sublayers_;
  list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& l) { return l.get() == this; }), list.end());
}

void Layer::addAnimation(BasicAnimation animation, std::optional<std::string> key) {
  // A key replaces the earlier animation under it; animations without one accumulate.
  if (key) {
    animations_.erase(std::remove_if(animations_.begin(), animations_.end(),
                                     [&](const auto& a) { return a.first == key; }),
                      animations_.end());
  }
  animations_.emplace_back(std::move(key), std::move(animation));
}

}  // namespace ardenlume::platform
