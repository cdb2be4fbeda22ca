#pragma once
// Four rounded corner marks around a capture area, and the scanning bar that
// sweeps over it while the server reads a capture.

#include <memory>

#include "ardenlume/platform/view.hpp"

namespace ardenlume {

class CameraCornerView : public platform::View {
 public:
  [[nodiscard]] platform::Color lineColor() const { return lineColor_; }
  [[nodiscard]] double radius() const { return radius_; }
  [[nodiscard]] double thickness() const { return thickness_; }
  [[nodiscard]] double length() const { return length_; }
  // Each setter redraws the view.
  void setLineColor(platform::Color color);
  void setRadius(double radius);
  void setThickness(double thickness);
  void setLength(double length);

  // The scanning bar, while one runs.
  std::shared_ptr<platform::GradientLayer> animatingBar;

  // Replaces any running bar with a new one sweeping up and down over `frame`.
  void startAnimating(Rect frame);

  // Strokes the four marks; the result is kept as `drawnPath`.
  void draw(Rect rect) override;
  [[nodiscard]] const std::optional<platform::StrokedPath>& drawnPath() const { return drawnPath_; }

 private:
  platform::Color lineColor_ = platform::Color::black();
  double radius_ = 5;
  double thickness_ = 2;
  double length_ = 30;
  std::optional<platform::StrokedPath> drawnPath_;
};

}  // namespace ardenlume
