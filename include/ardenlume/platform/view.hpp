#pragma once
// The view tree of the kit's screens as a model: frames, looks, constraints,
// layers and drawn paths are plain data that a host's toolkit renders (or a
// test reads); controls run their actions when the host (or a test) sends
// the events.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/animated_image.hpp"
#include "ardenlume/platform/drawing.hpp"
#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/graphics.hpp"
#include "ardenlume/platform/image.hpp"
#include "ardenlume/platform/layout.hpp"

namespace ardenlume::platform {

struct ARDENLUME_EXPORT EdgeInsets {
  double top = 0, left = 0, bottom = 0, right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// The largest rectangle of `content`'s aspect ratio that fits in `bounds`,
// centred in it; zero when either has no area.
[[nodiscard]] ARDENLUME_EXPORT Rect aspectFitRect(Size content, const Rect& bounds);

enum class ContentMode { scaleToFill, scaleAspectFit, scaleAspectFill, center };

enum AutoresizingMask : unsigned { autoresizingNone = 0, flexibleWidth = 1, flexibleHeight = 2 };

class ARDENLUME_EXPORT View : public std::enable_shared_from_this<View> {
 public:
  View() = default;
  explicit View(Rect frame) : frame_(frame) {}
  virtual ~View() = default;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  [[nodiscard]] Rect frame() const { return frame_; }
  void setFrame(Rect frame);
  // The view's own coordinate space: origin zero, the frame's size.
  [[nodiscard]] Rect bounds() const { return {0, 0, frame_.width, frame_.height}; }

  std::optional<Color> backgroundColor;
  std::optional<Color> tintColor;
  double alpha = 1;
  bool clipsToBounds = false;
  bool isOpaque = true;
  bool isUserInteractionEnabled = true;
  bool translatesAutoresizingMaskIntoConstraints = true;
  unsigned autoresizingMask = autoresizingNone;
  ContentMode contentMode = ContentMode::scaleToFill;
  // A name for finding the view in a tree (tests, host adapters).
  std::string identifier;

  [[nodiscard]] bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  [[nodiscard]] const std::shared_ptr<Layer>& layer() const { return layer_; }

  [[nodiscard]] std::shared_ptr<View> superview() const { return superview_.lock(); }
  [[nodiscard]] const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  [[nodiscard]] bool isDescendant(const View& ancestor) const;
  // The first view of this tree (depth first, this one included) with the identifier.
  [[nodiscard]] std::shared_ptr<View> find(const std::string& identifier);

  // Constraints installed on this view.
  [[nodiscard]] const std::vector<ConstraintPtr>& constraints() const { return constraints_; }
  void addConstraint(const ConstraintPtr& constraint);
  void addConstraints(const std::vector<ConstraintPtr>& constraints);
  void removeConstraint(const ConstraintPtr& constraint);
  // The active constraints of this tree whose first or second item is `item`.
  [[nodiscard]] std::vector<ConstraintPtr> constraintsInvolving(const View& item) const;

  [[nodiscard]] LayoutAnchor topAnchor() { return {weak_from_this(), LayoutAttribute::top}; }
  [[nodiscard]] LayoutAnchor bottomAnchor() { return {weak_from_this(), LayoutAttribute::bottom}; }
  [[nodiscard]] LayoutAnchor leadingAnchor() { return {weak_from_this(), LayoutAttribute::leading}; }
  [[nodiscard]] LayoutAnchor trailingAnchor() { return {weak_from_this(), LayoutAttribute::trailing}; }
  [[nodiscard]] LayoutAnchor widthAnchor() { return {weak_from_this(), LayoutAttribute::width}; }
  [[nodiscard]] LayoutAnchor heightAnchor() { return {weak_from_this(), LayoutAttribute::height}; }
  [[nodiscard]] LayoutAnchor centerXAnchor() { return {weak_from_this(), LayoutAttribute::centerX}; }
  [[nodiscard]] LayoutAnchor centerYAnchor() { return {weak_from_this(), LayoutAttribute::centerY}; }
  [[nodiscard]] LayoutAnchor safeAreaTopAnchor() { return {weak_from_this(), LayoutAttribute::top, true}; }
  [[nodiscard]] LayoutAnchor safeAreaBottomAnchor() { return {weak_from_this(), LayoutAttribute::bottom, true}; }

  // Layout: a host (or a test) sets frames and calls layoutIfNeeded, which
  // runs layoutSubviews once after setNeedsLayout or a size change.
  void setNeedsLayout() { needsLayout_ = true; }
  void layoutIfNeeded();
  virtual void layoutSubviews() {}

  // Drawing: setNeedsDisplay marks the view; displayIfNeeded runs draw.
  void setNeedsDisplay() { needsDisplay_ = true; }
  [[nodiscard]] bool needsDisplay() const { return needsDisplay_; }
  void displayIfNeeded();
  virtual void draw(Rect rect) { (void)rect; }

 private:
  Rect frame_;
  bool hidden_ = false;
  bool needsLayout_ = true;
  bool needsDisplay_ = false;
  std::shared_ptr<Layer> layer_ = std::make_shared<Layer>();
  std::weak_ptr<View> superview_;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<ConstraintPtr> constraints_;
};
using ViewPtr = std::shared_ptr<View>;

class ARDENLUME_EXPORT Label : public View {
 public:
  std::optional<std::string> text;
  Color textColor = Color::black();
  Font font = Font::systemFont(17);
  int numberOfLines = 1;
};

enum class ControlEvent { touchUpInside, valueChanged };
enum class ControlState { normal, highlighted, disabled, selected };
enum class ImageRenderingMode { automatic, alwaysOriginal, alwaysTemplate };

class ARDENLUME_EXPORT Control : public View {
 public:
  using Action = std::function<void()>;
  void addTarget(ControlEvent event, Action action);
  // Runs the actions of `event` in the order they were added (a host calls
  // this when the user acts; tests do the same).
  void sendActions(ControlEvent event);
  [[nodiscard]] std::size_t actionCount(ControlEvent event) const;
  bool isEnabled = true;

 private:
  std::vector<std::pair<ControlEvent, Action>> actions_;
};

class ARDENLUME_EXPORT Button : public Control {
 public:
  struct StateLook {
    std::optional<std::string> title;
    std::optional<Color> titleColor;
    ImagePtr image;
    ImageRenderingMode imageRenderingMode = ImageRenderingMode::automatic;
  };

  void setTitle(std::optional<std::string> title, ControlState state);
  void setTitleColor(std::optional<Color> color, ControlState state);
  void setImage(ImagePtr image, ControlState state,
                ImageRenderingMode mode = ImageRenderingMode::automatic);
  [[nodiscard]] std::optional<std::string> title(ControlState state) const;
  [[nodiscard]] std::optional<Color> titleColor(ControlState state) const;
  [[nodiscard]] ImagePtr image(ControlState state) const;
  [[nodiscard]] ImageRenderingMode imageRenderingMode(ControlState state) const;

  std::optional<Font> titleFont;

  // A tap: the touch-up-inside actions, when the button is enabled and shown.
  void tap();

 private:
  [[nodiscard]] const StateLook* look(ControlState state) const;
  std::vector<std::pair<ControlState, StateLook>> looks_;
};

class ARDENLUME_EXPORT ImageView : public View {
 public:
  ImagePtr image;
  std::shared_ptr<const AnimatedImage> animatedImage;
};

class ARDENLUME_EXPORT ActivityIndicatorView : public View {
 public:
  enum class Style { medium, large };
  Style style = Style::medium;
  bool hidesWhenStopped = true;
  void startAnimating();
  void stopAnimating();
  [[nodiscard]] bool isAnimating() const { return animating_; }

 private:
  bool animating_ = false;
};

class ARDENLUME_EXPORT BarButtonItem {
 public:
  explicit BarButtonItem(ViewPtr view) : customView(std::move(view)) {}
  ViewPtr customView;
};

struct ARDENLUME_EXPORT NavigationItem {
  std::optional<std::string> title;
  std::shared_ptr<BarButtonItem> leftBarButtonItem;
  std::shared_ptr<BarButtonItem> rightBarButtonItem;
  bool hidesBackButton = false;
};

}  // namespace ardenlume::platform
