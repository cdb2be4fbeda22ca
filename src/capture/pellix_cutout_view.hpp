#pragma once
// The dimmed overlay with a clear, rounded cut-out where the document goes.
// The cut-out is recomputed at every redraw from the view's bounds; before
// the first redraw there is none.

#include <memory>
#include <optional>

#include "ardenlume/platform/drawing.hpp"
#include "ardenlume/platform/view.hpp"
#include "capture/mrz_cutout_geometry.hpp"

namespace ardenlume {

class PellixCutoutView : public platform::View {
 public:
  static constexpr double kCornerRadius = 3;
  static constexpr double kOutlineWidth = 3;

  PellixCutoutView();

  double documentFrameRatio = 1.42;
  double heightFillRatio = 0.9;
  double widthFillRatio = 0.75;

  [[nodiscard]] const std::optional<Rect>& cutoutRect() const { return cutoutRect_; }
  // The layer's mask: the bounds and the rounded cut-out, filled even-odd so
  // the cut-out stays clear.
  [[nodiscard]] const std::shared_ptr<platform::ShapeLayer>& maskLayer() const { return maskLayer_; }
  [[nodiscard]] bool maskFillsEvenOdd() const { return true; }
  // The white rounded outline drawn over the cut-out.
  [[nodiscard]] const std::shared_ptr<platform::ShapeLayer>& outlineLayer() const { return outlineLayer_; }

  void layoutSubviews() override;
  void draw(Rect rect) override;

 private:
  std::optional<Rect> cutoutRect_;
  std::shared_ptr<platform::ShapeLayer> maskLayer_ = std::make_shared<platform::ShapeLayer>();
  std::shared_ptr<platform::ShapeLayer> outlineLayer_ = std::make_shared<platform::ShapeLayer>();
};

// A rectangle with rounded corners as a path.
[[nodiscard]] platform::BezierPath roundedRectPath(const Rect& rect, double radius);

}  // namespace ardenlume
