#pragma once
// The outline overlay: draws a document outline over a picture or camera
// preview and, when editable, lets its corners be dragged.

#include <array>
#include <memory>
#include <optional>

#include "ardenlume/platform/view.hpp"
#include "extensions/quadrilateral.hpp"

namespace ardenlume {

enum class QuadCorner { topLeft, topRight, bottomRight, bottomLeft };

[[nodiscard]] Point& cornerOf(Quadrilateral& quad, QuadCorner corner);

class QuadrilateralView : public platform::View {
 public:
  QuadrilateralView();

  // Corner handles are shown and corners may be moved.
  bool editable = false;
  [[nodiscard]] std::optional<platform::Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<platform::Color> color);

  // Shows `quad` (in this view's coordinates).
  void drawQuadrilateral(const Quadrilateral& quad, bool animated);
  // Clears the outline and hides its layer.
  void removeQuadrilateral();
  // The outline as shown, with the user's edits; nothing when none is shown.
  [[nodiscard]] const std::optional<Quadrilateral>& viewQuad() const { return quad_; }
  [[nodiscard]] bool lastDrawWasAnimated() const { return lastAnimated_; }

  // The corner nearest to `point`; nothing without an outline.
  [[nodiscard]] std::optional<QuadCorner> nearestCorner(Point point) const;
  // Moves a corner (editable views only), kept inside the bounds.
  void moveCorner(QuadCorner corner, Point point);

  // The outline's path and looks.
  [[nodiscard]] const std::shared_ptr<platform::ShapeLayer>& outlineLayer() const { return outline_; }

 private:
  void updatePath();
  std::shared_ptr<platform::ShapeLayer> outline_ = std::make_shared<platform::ShapeLayer>();
  std::optional<platform::Color> strokeColor_;
  std::optional<Quadrilateral> quad_;
  bool lastAnimated_ = false;
};

// Moves the corner under the user's finger and keeps a magnified view of the
// picture around it while the finger is down.
class ZoomLoupeController {
 public:
  ZoomLoupeController(platform::ImagePtr image, std::weak_ptr<QuadrilateralView> quadView)
      : image_(std::move(image)), quadView_(std::move(quadView)) {}

  void touchDown(Point point);
  void touchMoved(Point point);
  void touchUp();

  [[nodiscard]] std::optional<QuadCorner> draggedCorner() const { return corner_; }
  // Where the loupe magnifies, in the overlay's coordinates; nothing when hidden.
  [[nodiscard]] std::optional<Point> loupeCenter() const { return center_; }
  static constexpr double zoom = 2.0;

 private:
  platform::ImagePtr image_;
  std::weak_ptr<QuadrilateralView> quadView_;
  std::optional<QuadCorner> corner_;
  std::optional<Point> center_;
};

}  // namespace ardenlume
