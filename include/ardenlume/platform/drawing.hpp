#pragma once
// Paths, layers and animations kept as data, so that what a view would draw
// can be read back by a host's renderer or a test.

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/geometry.hpp"
#include "ardenlume/platform/graphics.hpp"

namespace ardenlume::platform {

struct ARDENLUME_EXPORT PathElement {
  enum class Kind { move, line, arc, close };
  Kind kind = Kind::move;
  Point point;  // move and line: the target; arc: its end point
  Point center;
  double radius = 0;
  double startAngle = 0, endAngle = 0;  // radians, y growing downwards
  bool clockwise = false;
  friend bool operator==(const PathElement&, const PathElement&) = default;
};

class ARDENLUME_EXPORT BezierPath {
 public:
  void moveTo(Point p);
  void addLineTo(Point p);
  void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise);
  void close();
  [[nodiscard]] const std::vector<PathElement>& elements() const { return elements_; }
  [[nodiscard]] Point currentPoint() const { return current_; }
  [[nodiscard]] bool isEmpty() const { return elements_.empty(); }

  double lineWidth = 1;

 private:
  std::vector<PathElement> elements_;
  Point current_;
};

struct ARDENLUME_EXPORT StrokedPath {
  BezierPath path;
  Color strokeColor;
};

// A property animation. `repeatCount` of infinity repeats forever.
struct ARDENLUME_EXPORT BasicAnimation {
  std::string keyPath;
  double fromValue = 0, toValue = 0;
  double duration = 0.25;
  double repeatCount = 0;
  bool autoreverses = false;
  bool removedOnCompletion = true;

  static constexpr double forever = std::numeric_limits<double>::infinity();
  // The animated value `t` seconds after the animation began.
  [[nodiscard]] double valueAt(double t) const;
};

class ARDENLUME_EXPORT Layer : public std::enable_shared_from_this<Layer> {
 public:
  virtual ~Layer() = default;

  Rect frame;
  double cornerRadius = 0;
  bool masksToBounds = false;
  double opacity = 1;
  bool hidden = false;
  std::optional<Color> backgroundColor;
  std::optional<Color> borderColor;
  double borderWidth = 0;

  [[nodiscard]] const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  [[nodiscard]] std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void removeFromSuperlayer();

  void addAnimation(BasicAnimation animation, std::optional<std::string> key = std::nullopt);
  void removeAllAnimations() { animations_.clear(); }
  [[nodiscard]] const std::vector<std::pair<std::optional<std::string>, BasicAnimation>>& animations() const {
    return animations_;
  }

 private:
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  std::vector<std::pair<std::optional<std::string>, BasicAnimation>> animations_;
};

// Colours blended from the top edge (first) to the bottom edge (last).
class ARDENLUME_EXPORT GradientLayer : public Layer {
 public:
  std::vector<Color> colors;
};

class ARDENLUME_EXPORT ShapeLayer : public Layer {
 public:
  std::optional<BezierPath> path;
  std::optional<Color> strokeColor;
  std::optional<Color> fillColor;
  double lineWidth = 1;
};

}  // namespace ardenlume::platform
