#pragma once
// Screens as a model: a view controller owns a view tree and goes through the
// usual life cycle (load, appear, disappear, layout, appearance change).
// Containment (children, navigation stacks) and modal presentation are kept
// here; the environment's UserInterface shows each change and reports when
// it is on screen, always on the main run loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/view.hpp"

namespace ardenlume::platform {

struct Environment;
class NavigationController;

enum class InterfaceStyle { unspecified, light, dark };

struct ARDENLUME_EXPORT TraitCollection {
  InterfaceStyle userInterfaceStyle = InterfaceStyle::unspecified;
  friend bool operator==(const TraitCollection&, const TraitCollection&) = default;
};

enum class ModalPresentationStyle { automatic, fullScreen, overFullScreen, overCurrentContext };
enum class ModalTransitionStyle { coverVertical, crossDissolve };
enum class InterfaceOrientationMask { portrait, landscape, all, allButUpsideDown };

class ARDENLUME_EXPORT ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  explicit ViewController(std::shared_ptr<Environment> environment);
  virtual ~ViewController() = default;
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  [[nodiscard]] const std::shared_ptr<Environment>& environment() const { return environment_; }

  // The root view, loaded on first use (loadView, then viewDidLoad).
  [[nodiscard]] const ViewPtr& view();
  [[nodiscard]] bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { (void)view(); }

  // Life-cycle hooks.
  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { (void)animated; }
  virtual void viewDidAppear(bool animated) { (void)animated; }
  virtual void viewWillDisappear(bool animated) { (void)animated; }
  virtual void viewDidDisappear(bool animated) { (void)animated; }
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void traitCollectionDidChange(const std::optional<TraitCollection>& previous) { (void)previous; }

  // A layout pass: viewWillLayoutSubviews, the views' layout, viewDidLayoutSubviews.
  void layoutView();

  [[nodiscard]] TraitCollection traitCollection() const;
  [[nodiscard]] virtual InterfaceOrientationMask supportedInterfaceOrientations() const {
    return InterfaceOrientationMask::allButUpsideDown;
  }

  std::optional<std::string> title;
  [[nodiscard]] NavigationItem& navigationItem() { return navigationItem_; }

  // Containment.
  [[nodiscard]] std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
  [[nodiscard]] const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(const std::shared_ptr<ViewController>& child);
  void removeFromParent();
  virtual void willMove(const std::shared_ptr<ViewController>& toParent) { (void)toParent; }
  virtual void didMove(const std::shared_ptr<ViewController>& toParent) { (void)toParent; }
  // The nearest navigation controller above this one.
  [[nodiscard]] std::shared_ptr<NavigationController> navigationController() const;

  // Modal presentation. A presentation from a contained screen is made by the
  // outermost container. Presenting while something is already presented
  // does nothing (and calls no completion). `completion` runs on the main run
  // loop once the change is on screen.
  void present(const std::shared_ptr<ViewController>& controller, bool animated, Task completion = nullptr);
  // Dismisses what this screen (or its container) presents, or else this
  // screen itself when it was presented. Without either nothing happens and
  // the completion is not called.
  void dismiss(bool animated, Task completion = nullptr);
  [[nodiscard]] std::shared_ptr<ViewController> presentedViewController() const;
  [[nodiscard]] std::shared_ptr<ViewController> presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle = ModalPresentationStyle::automatic;
  ModalTransitionStyle modalTransitionStyle = ModalTransitionStyle::coverVertical;

  // Appearance: true between viewWillAppear and viewWillDisappear.
  [[nodiscard]] bool isVisible() const { return appearance_ == Appearance::appearing || appearance_ == Appearance::appeared; }
  [[nodiscard]] bool hasAppeared() const { return appearance_ == Appearance::appeared; }

  // Driven by containers and the UserInterface; not for screens to call.
  void beginAppearanceTransition(bool appearing, bool animated);
  void endAppearanceTransition();
  void propagateTraitChange(const std::optional<TraitCollection>& previous);

 protected:
  // The children whose appearance follows this screen's (all by default).
  [[nodiscard]] virtual std::vector<std::shared_ptr<ViewController>> appearanceChildren() const { return children_; }
  // Runs `finished` once the UserInterface has shown a change.
  void showTransition(int kind, const std::shared_ptr<ViewController>& from,
                      const std::shared_ptr<ViewController>& to, bool animated, Task finished);
  std::vector<std::shared_ptr<ViewController>> children_;

 private:
  friend class NavigationController;
  enum class Appearance { disappeared, appearing, appeared, disappearing };
  [[nodiscard]] std::shared_ptr<ViewController> root();

  std::shared_ptr<Environment> environment_;
  ViewPtr view_;
  NavigationItem navigationItem_;
  std::weak_ptr<ViewController> parent_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  Appearance appearance_ = Appearance::disappeared;
  bool lastAnimated_ = false;
  bool coveredByPresentation_ = false;
};
using ViewControllerPtr = std::shared_ptr<ViewController>;

class ARDENLUME_EXPORT NavigationController : public ViewController {
 public:
  explicit NavigationController(std::shared_ptr<Environment> environment) : ViewController(std::move(environment)) {}

  void pushViewController(const ViewControllerPtr& controller, bool animated);
  // Removes the top screen unless it is the only one; gives the removed one.
  ViewControllerPtr popViewController(bool animated);
  void setViewControllers(std::vector<ViewControllerPtr> controllers, bool animated);
  [[nodiscard]] const std::vector<ViewControllerPtr>& viewControllers() const { return children_; }
  [[nodiscard]] ViewControllerPtr topViewController() const;
  // The last screen of the stack (the top one).
  [[nodiscard]] ViewControllerPtr last() const { return topViewController(); }
  // The navigation item of the screen below the top one, if any.
  [[nodiscard]] NavigationItem* backItem() const;
  // Whether the navigation bar would offer a back button for the top screen.
  [[nodiscard]] bool showsBackButton() const;

 protected:
  [[nodiscard]] std::vector<ViewControllerPtr> appearanceChildren() const override;

 private:
  void adopt(const ViewControllerPtr& controller);
  static void detach(const ViewControllerPtr& controller) { controller->parent_.reset(); }
};

enum class AlertControllerStyle { alert, actionSheet };
enum class AlertActionStyle { defaultStyle, cancel, destructive };

struct ARDENLUME_EXPORT AlertAction {
  std::optional<std::string> title;
  AlertActionStyle style = AlertActionStyle::defaultStyle;
  std::function<void(const AlertAction&)> handler;
};

class ARDENLUME_EXPORT AlertController : public ViewController {
 public:
  AlertController(std::shared_ptr<Environment> environment, std::optional<std::string> title,
                  std::optional<std::string> message, AlertControllerStyle style = AlertControllerStyle::alert);

  std::optional<std::string> message;
  [[nodiscard]] AlertControllerStyle preferredStyle() const { return style_; }
  void addAction(AlertAction action);
  [[nodiscard]] const std::vector<AlertAction>& actions() const { return actions_; }
  // The user pressed the action with this title: the alert is dismissed and
  // the action's handler runs once the dismissal is done. False when there is
  // no such action.
  bool pressAction(const std::string& actionTitle);

 private:
  AlertControllerStyle style_;
  std::vector<AlertAction> actions_;
};

}  // namespace ardenlume::platform
