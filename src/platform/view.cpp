/*
 * Keeps a tree of views with its constraints, its layout and display passes, and the controls
 * built on it. A parent owns its subviews through shared pointers while a child refers back
 * weakly, so views have to be held by shared_ptr for the upward links to work. Changes set flags,
 * and the two passes clear them from the top of the tree down. Controls keep event and action
 * pairs, and buttons keep one look per state.
 */
#include "ardenlume/platform/view.hpp"

#include <algorithm>

namespace ardenlume::platform {

// The smaller ratio wins, so the whole content fits, centred. Content of 200 x 100 in bounds of
// 100 x 100 at the origin gives min(0.5, 1) = 0.5, hence 100 x 50 at y = 25. An empty content or
// bounds gives a default Rect.
Rect aspectFitRect(Size content, const Rect& bounds) {
  if (content.width <= 0 || content.height <= 0 || bounds.isEmpty()) return {};
  const double scale = std::min(bounds.width / content.width, bounds.height / content.height);
  const double w = content.width * scale, h = content.height * scale;
  return {bounds.midX() - w / 2, bounds.midY() - h / 2, w, h};
}

// Only a new size asks for layout; moving the view leaves the flag alone.
void View::setFrame(Rect frame) {
  if (frame.size() != frame_.size()) needsLayout_ = true;
  frame_ = frame;
}

// Detaching first keeps a view in one subview list at a time. Adding a present child again moves
// it to the end, and drops the constraints that removeFromSuperview() finds in its ancestors.
void View::addSubview(const std::shared_ptr<View>& view) {
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  view->superview_ = weak_from_this();
  subviews_.push_back(view);
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view || view.get() == this) return;
  view->removeFromSuperview();
  view->superview_ = weak_from_this();
  // The index is clamped after the removal, so it counts positions without the view: in [A, B, C],
  // inserting A at 2 gives [B, C, A].
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
}

void View::removeFromSuperview() {
  auto parent = superview_.lock();
  superview_.reset();
  if (!parent) return;
  auto& siblings = parent->subviews_;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& v) { return v.get() == this; }),
                 siblings.end());
  // Constraints between this tree and the old superview's go with it.
  for (auto ancestor = parent; ancestor; ancestor = ancestor->superview()) {
    // A copy, because removeConstraint() edits the ancestor's list; it also keeps each constraint
    // alive during the call.
    auto list = ancestor->constraints_;
    for (const auto& c : list) {
      auto a = c->firstItem.lock(), b = c->secondItem.lock();
      // Either end in this tree is enough. Constraints held by this view or its descendants stay,
      // as only the ancestors' lists are searched.
      const bool touchesThis = (a && (a.get() == this || a->isDescendant(*this))) ||
                               (b && (b.get() == this || b->isDescendant(*this)));
      if (touchesThis) ancestor->removeConstraint(c);
    }
  }
}

// The end of the list is the front. Unlike adding the view again, this keeps its constraints.
void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
}

// Strict: a view is not its own descendant, hence the separate equality tests in
// removeFromSuperview().
bool View::isDescendant(const View& ancestor) const {
  for (auto v = superview(); v; v = v->superview()) {
    if (v.get() == &ancestor) return true;
  }
  return false;
}

// Depth first, starting with this view, so with duplicate names the first match in that order
// wins.
std::shared_ptr<View> View::find(const std::string& name) {
  if (identifier == name) return shared_from_this();
  for (const auto& child : subviews_) {
    if (auto found = child->find(name)) return found;
  }
  return nullptr;
}

// A constraint already in the list is not stored twice, but it is made active again.
void View::addConstraint(const ConstraintPtr& constraint) {
  if (!constraint) return;
  if (std::find(constraints_.begin(), constraints_.end(), constraint) == constraints_.end()) {
    constraints_.push_back(constraint);
  }
  constraint->owner = weak_from_this();
  constraint->active = true;
}

void View::addConstraints(const std::vector<ConstraintPtr>& constraints) {
  for (const auto& c : constraints) addConstraint(c);
}

void View::removeConstraint(const ConstraintPtr& constraint) {
  auto it = std::find(constraints_.begin(), constraints_.end(), constraint);
  // A constraint held by another view keeps its owner and active flag.
  if (it == constraints_.end()) return;
  constraints_.erase(it);
  constraint->active = false;
  constraint->owner.reset();
}

// Covers this view and everything below it, but not constraints held by its superviews. An expired
// end locks to null and so matches no item.
std::vector<ConstraintPtr> View::constraintsInvolving(const View& item) const {
  std::vector<ConstraintPtr> out;
  for (const auto& c : constraints_) {
    if (!c->active) continue;
    if (c->firstItem.lock().get() == &item || c->secondItem.lock().get() == &item) out.push_back(c);
  }
  for (const auto& child : subviews_) {
    auto more = child->constraintsInvolving(item);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the call, so a request made during layout survives for the next pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  // Children come after their parent, so sizes it has just given them are handled in the same
  // pass. The copy keeps the loop valid if a child changes the list.
  for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->layoutIfNeeded();
}

void View::displayIfNeeded() {
  if (needsDisplay_) {
    needsDisplay_ = false;
    draw(bounds());
  }
  for (const auto& child : std::vector<std::shared_ptr<View>>(subviews_)) child->displayIfNeeded();
}

void Control::addTarget(ControlEvent event, Action action) {
  if (action) actions_.emplace_back(event, std::move(action));
}

void Control::sendActions(ControlEvent event) {
  // A copy: an action may add targets or release the control's owner.
  const auto actions = actions_;
  // Actions added while sending wait for the next event.
  for (const auto& [e, action] : actions) {
    if (e == event) action();
  }
}

std::size_t Control::actionCount(ControlEvent event) const {
  return static_cast<std::size_t>(
      std::count_if(actions_.begin(), actions_.end(), [event](const auto& a) { return a.first == event; }));
}

const Button::StateLook* Button::look(ControlState state) const {
  for (const auto& [s, l] : looks_) {
    if (s == state) return &l;
  }
  return nullptr;
}

namespace {
// Appends an empty look for a state not seen before, so each setter changes its own fields and
// leaves the rest unset.
template <typename Looks>
Button::StateLook& lookFor(Looks& looks, ControlState state) {
  for (auto& [s, l] : looks) {
    if (s == state) return l;
  }
  looks.emplace_back(state, Button::StateLook{});
  return looks.back().second;
}
}  // namespace

void Button::setTitle(std::optional<std::string> title, ControlState state) { lookFor(looks_, state).title = std::move(title); }
void Button::setTitleColor(std::optional<Color> color, ControlState state) { lookFor(looks_, state).titleColor = color; }
void Button::setImage(ImagePtr image, ControlState state, ImageRenderingMode mode) {
  auto& l = lookFor(looks_, state);
  l.image = std::move(image);
  l.imageRenderingMode = mode;
}

// Other states fall back to the normal state's look, as toolkits do.
std::optional<std::string> Button::title(ControlState state) const {
  // The fallback is per field: a state given only an image still shows the normal title.
  if (const auto* l = look(state); l && l->title) return l->title;
  if (const auto* n = look(ControlState::normal)) return n->title;
  return std::nullopt;
}
std::optional<Color> Button::titleColor(ControlState state) const {
  if (const auto* l = look(state); l && l->titleColor) return l->titleColor;
  if (const auto* n = look(ControlState::normal)) return n->titleColor;
  return std::nullopt;
}
ImagePtr Button::image(ControlState state) const {
  if (const auto* l = look(state); l && l->image) return l->image;
  if (const auto* n = look(ControlState::normal)) return n->image;
  return nullptr;
}
ImageRenderingMode Button::imageRenderingMode(ControlState state) const {
  // Tests the image, not the mode, so the mode comes from the same look as the image that image()
  // returns.
  if (const auto* l = look(state); l && l->image) return l->imageRenderingMode;
  if (const auto* n = look(ControlState::normal)) return n->imageRenderingMode;
  return ImageRenderingMode::automatic;
}

void Button::tap() {
  if (!isEnabled || isHidden() || !isUserInteractionEnabled) return;
  sendActions(ControlEvent::touchUpInside);
}

void ActivityIndicatorView::startAnimating() {
  animating_ = true;
  setHidden(false);
}

void ActivityIndicatorView::stopAnimating() {
  animating_ = false;
  if (hidesWhenStopped) setHidden(true);
}

}  // namespace ardenlume::platform
