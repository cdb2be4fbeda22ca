/*
 * Fills a flow result's code and message from an error, leaving the gathered results empty.
 */
#include "public/ardenlume_result.hpp"

#include "logging/log.hpp"

namespace ardenlume {

ArdenlumeResult::ArdenlumeResult(const ArdenlumeError& err) {
  Log::info("ArdenlumeNetworkResult initialized");
  code = err.errorCode();
  message = err.localizedDescription();
}

}  // namespace ardenlume
