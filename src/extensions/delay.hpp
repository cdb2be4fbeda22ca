#pragma once
// Running a closure once after a delay.

#include <optional>

#include "ardenlume/platform/dispatcher.hpp"

namespace ardenlume {

enum class QualityOfService { userInteractive, userInitiated, defaultClass, utility, background };

// Runs `work` once `seconds` from now: on the main run loop without a
// quality of service, else on a background queue of that class. Releasing
// the handle before then means it never runs.
[[nodiscard]] platform::CancelablePtr delay(platform::Dispatcher& dispatcher, double seconds, std::optional<QualityOfService> qos, platform::Task work);

}  // namespace ardenlume
