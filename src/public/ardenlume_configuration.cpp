#include "ardenlume/ardenlume_configuration.hpp"

#include "logging/log.hpp"

namespace ardenlume {

ArdenlumeConfigurationManager& ArdenlumeConfigurationManager::shared() {
  static ArdenlumeConfigurationManager instance;  // created once, thread-safe
  return instance;
}

void ArdenlumeConfigurationManager::setLogLevel(LogLevel level) {
  logLevel_ = level;
  Log::setThreshold(level);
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
  networkTimeout = 60.0;
  keyExchangeKey.clear();
  logLevel_ = LogLevel::release;  // the logger keeps its own threshold
}

}  // namespace ardenlume
