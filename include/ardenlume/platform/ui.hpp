#pragma once
// The user-interface part of the platform. The kit keeps its screens as a
// model (view_controller.hpp, view.hpp); a UserInterface shows that model
// with a toolkit and reports when each change is on screen. The headless
// implementation (the default on this platform and the one tests drive)
// records the changes instead of drawing them.

#include <memory>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/platform/bundle.hpp"
#include "ardenlume/platform/dispatcher.hpp"
#include "ardenlume/platform/photo_library.hpp"
#include "ardenlume/platform/storyboard.hpp"
#include "ardenlume/platform/view.hpp"
#include "ardenlume/platform/view_controller.hpp"

namespace ardenlume::platform {

enum class TransitionKind { present, dismiss, push, pop };

class ARDENLUME_EXPORT UserInterface {
 public:
  virtual ~UserInterface() = default;

  // The current appearance (light or dark).
  [[nodiscard]] virtual TraitCollection traitCollection() const = 0;
  // The bounds of the screen, in points.
  [[nodiscard]] virtual Rect screenBounds() const = 0;
  // The model has changed: `to` is being shown over or instead of `from` (or
  // removed, for dismiss and pop). The implementation shows the change and
  // then runs `finished` exactly once on the main run loop.
  virtual void transition(TransitionKind kind, const ViewControllerPtr& from, const ViewControllerPtr& to,
                          bool animated, Task finished) = 0;
  [[nodiscard]] virtual bool canOpenURL(const std::string& url) const = 0;
  virtual void openURL(const std::string& url) = 0;
  // Keeps the screen lit while true.
  virtual void setIdleTimerDisabled(bool disabled) = 0;
};

}  // namespace ardenlume::platform
