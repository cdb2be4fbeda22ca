/*
 * Maps points and rectangles on the preview layer to normalised sensor coordinates. The turn
 * between sensor and display is worked out afresh on each call from session and connection; it
 * shapes the displayed frame's rectangle, and is undone after a point is normalised within that
 * rectangle.
 */
#include <algorithm>
#include <utility>

#include "ardenlume/platform/camera.hpp"

namespace ardenlume::platform {

PreviewLayer::PreviewLayer() = default;

void PreviewLayer::setSession(std::shared_ptr<CameraSession> session) {
  session_ = std::move(session);
  if (!session_) {
    connection_.reset();
    return;
  }
  // Each session set gets a new connection, so an orientation chosen on the former one is not
  // carried over.
  connection_ = std::make_shared<CaptureConnection>();
  connection_->setVideoOrientation(session_->sensorOrientation());
  connection_->setActive(true);
}

namespace {

int displayTurns(const std::shared_ptr<CameraSession>& session, const std::shared_ptr<CaptureConnection>& connection) {
  if (!session || !connection) return 0;
  return quarterTurnsBetween(session->sensorOrientation(), connection->videoOrientation());
}

// A normalised point of the turned (displayed) frame back in sensor terms.
Point toSensor(Point p, int turns) {
  // With one turn, the displayed point (0.2, 0.3) is (0.3, 0.8) on the sensor.
  switch (turns) {
    case 1: return {p.y, 1 - p.x};
    case 2: return {1 - p.x, 1 - p.y};
    case 3: return {1 - p.y, p.x};
    default: return p;
  }
}

}  // namespace

Size PreviewLayer::displayedFrameSize() const {
  Size size = session_ ? session_->frameSize() : Size{1920, 1080};
  if (displayTurns(session_, connection_) % 2 == 1) std::swap(size.width, size.height);
  return size;
}

Rect PreviewLayer::displayedFrameRect() const {
  const Size bounds = frame.size();
  const Size content = displayedFrameSize();
  if (gravity_ == VideoGravity::resize || content.width <= 0 || content.height <= 0) {
    return {0, 0, bounds.width, bounds.height};
  }
  const double sx = bounds.width / content.width;
  const double sy = bounds.height / content.height;
  // For a 1080x1920 frame in 300x600 bounds, fill scales by 0.3125 to 337.5x600 at x -18.75;
  // otherwise the smaller scale gives 300x533.3 at y 33.3.
  const double s = gravity_ == VideoGravity::resizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
  const double w = content.width * s;
  const double h = content.height * s;
  return {(bounds.width - w) / 2, (bounds.height - h) / 2, w, h};
}

Point PreviewLayer::captureDevicePointOfInterest(const Point& layerPoint) const {
  const Rect shown = displayedFrameRect();
  if (shown.isEmpty()) return {0.5, 0.5};
  // Not clamped: points outside the shown frame fall outside 0 to 1.
  const Point normalised{(layerPoint.x - shown.x) / shown.width, (layerPoint.y - shown.y) / shown.height};
  return toSensor(normalised, displayTurns(session_, connection_));
}

Rect PreviewLayer::metadataOutputRect(const Rect& layerRect) const {
  const Point a = captureDevicePointOfInterest({layerRect.minX(), layerRect.minY()});
  const Point b = captureDevicePointOfInterest({layerRect.maxX(), layerRect.maxY()});
  // A turn can swap which corner comes first, so the edges are sorted to keep width and height
  // from going negative.
  const double left = std::min(a.x, b.x), right = std::max(a.x, b.x);
  const double top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
  return {left, top, right - left, bottom - top};
}

}  // namespace ardenlume::platform
