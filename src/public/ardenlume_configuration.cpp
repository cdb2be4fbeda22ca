/*
 * Keeps the kit's settings in one instance shared by the whole process. The log level and the
 * network timeout go through setters, because the first must also reach the logger and the second
 * refuses unusable values. resetToDefaults() assigns both fields directly instead.
 */
#include "ardenlume/ardenlume_configuration.hpp"

#include "logging/log.hpp"

#include <string>

namespace ardenlume {

ArdenlumeConfigurationManager& ArdenlumeConfigurationManager::shared() {
  static ArdenlumeConfigurationManager instance;  // created once, thread-safe
  return instance;
}

void ArdenlumeConfigurationManager::setLogLevel(LogLevel level) {
  logLevel_ = level;
  Log::setThreshold(level);
}

void ArdenlumeConfigurationManager::setNetworkTimeout(double seconds) {
  // `!(x > 0)` also catches NaN, which no request could wait for.
  if (!(seconds > 0)) {
    // The previous timeout stays in force, and the warning reports that value, not the rejected
    // one.
    Log::log(LogLevel::warning, [&] {
      return "networkTimeout must be a positive number of seconds; keeping " + std::to_string(networkTimeout_);
    });
    return;
  }
  networkTimeout_ = seconds;
}

void ArdenlumeConfigurationManager::resetToDefaults() {
  showLogo = false;
  showGuidelines = true;
  language = Language::english;
  dismissButtonImage.reset();
  dismissButtonTintColor.reset();
  dismissButtonTitle.reset();
  websiteURL = "https://www.ardenlume.com";
  scanTimeout = 60.0;
  networkTimeout_ = 60.0;
  keyExchangeKey.clear();
  logLevel_ = LogLevel::release;  // the logger keeps its own threshold
}

}  // namespace ardenlume
