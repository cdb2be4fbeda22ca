/*
 * Runs the life cycle of screens: loading views on first use, nesting children, presenting
 * modally, stacking in a navigation controller and showing alerts. Each change of visibility is a
 * pair: beginAppearanceTransition() calls the "will" hooks, and endAppearanceTransition(), usually
 * run by the transition's finishing task, calls the "did" hooks. Children and presented screens
 * are owned strongly, while parents and presenters are referred to weakly. Modal links are kept on
 * the root of a parent chain, so lookups from a child climb to it.
 */
#include "ardenlume/platform/view_controller.hpp"

#include <algorithm>
#include <utility>

#include "ardenlume/platform/environment.hpp"
#include "ardenlume/platform/ui.hpp"

namespace ardenlume::platform {

ViewController::ViewController(std::shared_ptr<Environment> environment) : environment_(std::move(environment)) {}

// Loads on first use. view_ is set before viewDidLoad(), so that hook may call view() itself; a
// loadView() override that calls view() before setting view_ would recurse without end.
const ViewPtr& ViewController::view() {
  if (!view_) {
    loadView();
    if (!view_) view_ = std::make_shared<View>();
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  // The size used when there is no ui to ask.
  Rect bounds = Rect{0, 0, 390, 844};
  if (environment_ && environment_->ui) bounds = environment_->ui->screenBounds();
  view_ = std::make_shared<View>(bounds);
  view_->backgroundColor = Color::white();
}

// Both layout hooks run on each call, even when no view has asked for layout.
void ViewController::layoutView() {
  loadViewIfNeeded();
  viewWillLayoutSubviews();
  view_->layoutIfNeeded();
  viewDidLayoutSubviews();
}

TraitCollection ViewController::traitCollection() const {
  if (environment_ && environment_->ui) return environment_->ui->traitCollection();
  return {};
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  // Adding a present child again keeps its place and sends no hooks.
  if (child->parent().get() == this) return;
  child->removeFromParent();
  children_.push_back(child);
  child->parent_ = weak_from_this();
  // A child added to a screen on display appears with it.
  if (isVisible()) {
    child->beginAppearanceTransition(true, false);
    // If this screen is itself still appearing, the child's end is left to this screen's
    // endAppearanceTransition().
    if (hasAppeared()) child->endAppearanceTransition();
  }
}

void ViewController::removeFromParent() {
  auto p = parent_.lock();
  if (!p) return;
  // The parent's list may hold the last strong reference; this one lasts until the function ends.
  auto self = shared_from_this();
  if (isVisible()) {
    // Sent while parent_ is still set, so the hooks can still reach the parent and its navigation
    // controller.
    beginAppearanceTransition(false, false);
    endAppearanceTransition();
  }
  auto& list = p->children_;
  list.erase(std::remove(list.begin(), list.end(), self), list.end());
  parent_.reset();
}

// Starts at the parent, so a navigation controller does not find itself.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  for (auto p = parent_.lock(); p; p = p->parent()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

// Climbs parents only, not presenters: a presented screen is the root of its own tree.
std::shared_ptr<ViewController> ViewController::root() {
  auto r = shared_from_this();
  while (auto p = r->parent()) r = p;
  return r;
}

// With neither ui nor dispatcher, `finished` runs before this returns, so callers must have their
// links and "will" hooks done first.
void ViewController::showTransition(int kind, const std::shared_ptr<ViewController>& from,
                                    const std::shared_ptr<ViewController>& to, bool animated, Task finished) {
  if (environment_ && environment_->ui) {
    environment_->ui->transition(static_cast<TransitionKind>(kind), from, to, animated, std::move(finished));
  } else if (environment_ && environment_->dispatcher) {
    environment_->dispatcher->post(std::move(finished));
  } else {
    finished();
  }
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated, Task completion) {
  if (!controller) return;
  auto presenter = root();
  // A root presents one screen at a time, and neither a child nor an already presented screen can
  // be presented. A refused call does not run the completion.
  if (presenter->presented_ || controller->presenting_.lock() || controller->parent()) return;
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  // A full-screen presentation hides its presenter until the dismissal.
  if (controller->modalPresentationStyle == ModalPresentationStyle::fullScreen && presenter->isVisible()) {
    // Remembered so that dismiss() brings the presenter back only if it was hidden here.
    presenter->coveredByPresentation_ = true;
    presenter->beginAppearanceTransition(false, animated);
  }
  controller->beginAppearanceTransition(true, animated);
  // Pending transitions hold screens weakly: a screen owns the environment
  // whose loop holds the transition.
  std::weak_ptr<ViewController> weakPresenter = presenter;
  std::weak_ptr<ViewController> weakController = controller;
  showTransition(static_cast<int>(TransitionKind::present), presenter, controller, animated,
                 [weakPresenter, weakController, completion = std::move(completion)] {
                   if (auto c = weakController.lock()) c->endAppearanceTransition();
                   // Does nothing for a presenter that was not covered and has no change under
                   // way.
                   if (auto p = weakPresenter.lock()) p->endAppearanceTransition();
                   if (completion) completion();
                 });
}

// Dismisses what the root presents, or else the root itself. If A presents B and B presents C, a
// call on A removes B and C, while a call on B or C removes only C. With nothing to dismiss, the
// completion does not run.
void ViewController::dismiss(bool animated, Task completion) {
  auto presenter = root();
  auto target = presenter->presented_;
  if (!target) {
    // Nothing presented here: dismiss this screen (or its container) itself.
    auto presentedOne = presenter;
    presenter = presentedOne->presenting_.lock();
    if (!presenter) return;
    target = presentedOne;
  }
  // Everything presented on top of the target goes with it.
  std::vector<std::shared_ptr<ViewController>> chain;
  // These strong references keep the screens alive through their "will" hooks once the presented_
  // links are cleared.
  for (auto c = target; c; c = c->presented_) chain.push_back(c);
  presenter->presented_.reset();
  for (auto& c : chain) {
    c->presenting_.reset();
    c->beginAppearanceTransition(false, animated);
  }
  for (auto& c : chain) c->presented_.reset();
  // Clears the flag as it reads it, so the presenter reappears once for each time it was covered.
  if (std::exchange(presenter->coveredByPresentation_, false)) presenter->beginAppearanceTransition(true, animated);
  std::weak_ptr<ViewController> weakPresenter = presenter;
  std::vector<std::weak_ptr<ViewController>> weakChain(chain.begin(), chain.end());
  showTransition(static_cast<int>(TransitionKind::dismiss), presenter, target, animated,
                 [weakPresenter, weakChain, completion = std::move(completion)] {
                   for (const auto& w : weakChain) {
                     if (auto c = w.lock()) c->endAppearanceTransition();
                   }
                   if (auto p = weakPresenter.lock()) p->endAppearanceTransition();
                   if (completion) completion();
                 });
}

// present() stores the link on the root, so a child finds it through its parents.
std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  if (presented_) return presented_;
  for (auto p = parent_.lock(); p; p = p->parent()) {
    if (p->presented_) return p->presented_;
  }
  return nullptr;
}

// The link sits on the root of the presented tree, so a nested child climbs until it finds one.
std::shared_ptr<ViewController> ViewController::presentingViewController() const {
  for (const ViewController* c = this; c;) {
    if (auto p = c->presenting_.lock()) return p;
    auto parent = c->parent_.lock();
    c = parent.get();
  }
  return nullptr;
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  // Kept for the "did" hook, as endAppearanceTransition() takes no animated argument.
  lastAnimated_ = animated;
  if (appearing) {
    if (isVisible()) return;
    loadViewIfNeeded();
    appearance_ = Appearance::appearing;
    viewWillAppear(animated);
    // After viewWillAppear(), so changes made in that hook are laid out before the screen shows.
    layoutView();
  } else {
    if (!isVisible()) return;
    appearance_ = Appearance::disappearing;
    viewWillDisappear(animated);
  }
  for (const auto& child : appearanceChildren()) child->beginAppearanceTransition(appearing, animated);
}

// The state moves on before the hook, which therefore sees the final one. With no change under way
// it returns without reaching the children, so a repeated call has no effect.
void ViewController::endAppearanceTransition() {
  if (appearance_ == Appearance::appearing) {
    appearance_ = Appearance::appeared;
    viewDidAppear(lastAnimated_);
  } else if (appearance_ == Appearance::disappearing) {
    appearance_ = Appearance::disappeared;
    viewDidDisappear(lastAnimated_);
  } else {
    return;
  }
  for (const auto& child : appearanceChildren()) child->endAppearanceTransition();
}

void ViewController::propagateTraitChange(const std::optional<TraitCollection>& previous) {
  auto self = shared_from_this();  // a hook may release the last other owner
  // A screen without a loaded view gets no hook, but its children and presented screen are still
  // told.
  if (isViewLoaded()) traitCollectionDidChange(previous);
  for (const auto& child : std::vector<std::shared_ptr<ViewController>>(children_)) child->propagateTraitChange(previous);
  if (auto p = presented_) p->propagateTraitChange(previous);
}

// Navigation.

namespace {

// Ends the appearance changes of a navigation step, for the screens still alive.
Task endBoth(const ViewControllerPtr& leaving, const ViewControllerPtr& arriving) {
  // `leaving` is null for a push onto an empty stack; the lock then fails and that half is
  // skipped.
  std::weak_ptr<ViewController> a = leaving, b = arriving;
  return [a, b] {
    if (auto l = a.lock()) l->endAppearanceTransition();
    if (auto r = b.lock()) r->endAppearanceTransition();
  };
}

}  // namespace

ViewControllerPtr NavigationController::topViewController() const {
  return children_.empty() ? nullptr : children_.back();
}

// Only the top screen takes part in appearance changes; those below it stay hidden.
std::vector<ViewControllerPtr> NavigationController::appearanceChildren() const {
  if (children_.empty()) return {};
  return {children_.back()};
}

// Sets only the parent link. The caller puts the screen in children_ and starts its appearance,
// unlike addChild(), which does both.
void NavigationController::adopt(const ViewControllerPtr& controller) {
  controller->removeFromParent();
  controller->parent_ = weak_from_this();
}

void NavigationController::pushViewController(const ViewControllerPtr& controller, bool animated) {
  if (!controller || controller->parent().get() == this) return;
  // Read before the push, which changes the top.
  auto previous = topViewController();
  adopt(controller);
  children_.push_back(controller);
  // Off screen only the stack changes; the top screen appears when this controller does.
  if (!isVisible()) return;
  if (previous) previous->beginAppearanceTransition(false, animated);
  controller->beginAppearanceTransition(true, animated);
  showTransition(static_cast<int>(TransitionKind::push), previous, controller, animated,
                 endBoth(previous, controller));
}

ViewControllerPtr NavigationController::popViewController(bool animated) {
  // The last screen cannot be popped.
  if (children_.size() < 2) return nullptr;
  auto popped = children_.back();
  children_.pop_back();
  auto revealed = topViewController();
  if (isVisible()) {
    // The stack is already shortened here, so topViewController() gives the revealed screen during
    // these hooks.
    popped->beginAppearanceTransition(false, animated);
    revealed->beginAppearanceTransition(true, animated);
  }
  detach(popped);
  if (isVisible()) {
    showTransition(static_cast<int>(TransitionKind::pop), popped, revealed, animated, endBoth(popped, revealed));
  }
  return popped;
}

// Replaces the stack and animates only a change of top. Going from [A, B, C] to [A, D], B and C
// are detached, A stays and D is adopted and appears. Going from [A, B] to [B] leaves the top
// alone, so there is no transition.
void NavigationController::setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated) {
  auto previous = topViewController();
  for (const auto& c : std::vector<ViewControllerPtr>(children_)) {
    if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
      if (c == previous && isVisible()) {
        // A dropped top gets both hooks at once, since it is detached before the transition
        // starts.
        c->beginAppearanceTransition(false, animated);
        c->endAppearanceTransition();
      }
      children_.erase(std::remove(children_.begin(), children_.end(), c), children_.end());
      detach(c);
    }
  }
  children_.clear();
  for (const auto& c : controllers) {
    // adopt() would first remove a screen that is staying, sending it needless disappearance
    // hooks.
    if (c->parent().get() != this) adopt(c);
    children_.push_back(c);
  }
  auto top = topViewController();
  if (isVisible() && top && top != previous) {
    // Applies when the old top stays in the stack below the new one.
    if (previous && previous->parent().get() == this) previous->beginAppearanceTransition(false, animated);
    top->beginAppearanceTransition(true, animated);
    showTransition(static_cast<int>(TransitionKind::push), previous, top, animated, endBoth(previous, top));
  }
}

// Points into the screen below the top, so it is valid only while that screen lives.
NavigationItem* NavigationController::backItem() const {
  if (children_.size() < 2) return nullptr;
  return &children_[children_.size() - 2]->navigationItem();
}

bool NavigationController::showsBackButton() const {
  auto* back = backItem();
  if (!back) return false;
  // Either of the two screens can hide the button. A non-null back item means at least two
  // screens, so there is a top.
  return !back->hidesBackButton && !topViewController()->navigationItem().hidesBackButton;
}

// Alerts.

AlertController::AlertController(std::shared_ptr<Environment> environment, std::optional<std::string> alertTitle,
                                 std::optional<std::string> text, AlertControllerStyle style)
    : ViewController(std::move(environment)), message(std::move(text)), style_(style) {
  title = std::move(alertTitle);
  // present() hides the presenter only for fullScreen, so the screen under an alert stays visible.
  modalPresentationStyle = ModalPresentationStyle::overFullScreen;
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

bool AlertController::pressAction(const std::string& actionTitle) {
  // With duplicate titles the first action added wins.
  auto it = std::find_if(actions_.begin(), actions_.end(), [&](const auto& a) { return a.title == actionTitle; });
  if (it == actions_.end()) return false;
  // Copied because the handler runs when the dismissal finishes, by which time the alert may be
  // gone.
  AlertAction action = *it;
  dismiss(true, [action] {
    if (action.handler) action.handler(action);
  });
  return true;
}

}  // namespace ardenlume::platform
