/*
 * Waits on the dispatcher's timer in either case; a quality of service only changes where the work
 * runs afterwards, on a serial queue made for that call.
 */
#include "extensions/delay.hpp"

#include <memory>
#include <string>

namespace ardenlume {
namespace {

// The label is the only way the class reaches the queue, so each one needs its own.
std::string queueLabel(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::userInteractive: return "com.ardenlume.global.userInteractive";
    case QualityOfService::userInitiated: return "com.ardenlume.global.userInitiated";
    case QualityOfService::defaultClass: return "com.ardenlume.global.default";
    case QualityOfService::utility: return "com.ardenlume.global.utility";
    case QualityOfService::background: return "com.ardenlume.global.background";
  }
  return "com.ardenlume.global.default";
}

}  // namespace

platform::CancelablePtr delay(platform::Dispatcher& dispatcher, double seconds, std::optional<QualityOfService> qos,
                              platform::Task work) {
  // Nothing is scheduled for empty work, but the caller still gets a handle.
  if (!work) return platform::makeCancelable();
  if (!qos) return dispatcher.postAfter(seconds, std::move(work));
  // The main loop keeps the time; the work itself hops to the background queue.
  std::shared_ptr<platform::SerialQueue> queue = dispatcher.makeSerialQueue(queueLabel(*qos));
  // The closure owns the queue while the timer runs. It moves the work out when it fires, so it
  // can serve only one call.
  return dispatcher.postAfter(seconds, [queue, work = std::move(work)]() mutable { queue->async(std::move(work)); });
}

}  // namespace ardenlume
