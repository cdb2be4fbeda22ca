#pragma once
// Kit-wide settings, one instance per process, reached through
// ArdenlumeConfiguration(). Flows read them whenever they need a value.

#include <optional>
#include <string>

#include "ardenlume/export.hpp"
#include "ardenlume/log_level.hpp"
#include "ardenlume/platform/graphics.hpp"
#include "ardenlume/platform/image.hpp"

namespace ardenlume {

inline constexpr const char* ardenlumeVersion = "1.3.1";

enum class Language { english, arabic };

class ARDENLUME_EXPORT ArdenlumeConfigurationManager {
 public:
  // The one instance, created on first use.
  static ArdenlumeConfigurationManager& shared();
  ArdenlumeConfigurationManager(const ArdenlumeConfigurationManager&) = delete;
  ArdenlumeConfigurationManager& operator=(const ArdenlumeConfigurationManager&) = delete;

  bool showLogo = false;
  bool showGuidelines = true;
  Language language = Language::english;
  platform::ImagePtr dismissButtonImage;
  std::optional<platform::Color> dismissButtonTintColor;
  std::optional<std::string> dismissButtonTitle;
  // The maker's web site, opened by a tap on the logo strip.
  std::string websiteURL = "https://www.ardenlume.com";
  // Pass mark of the face-to-face check of Qatar identity cards: strictly greater passes.
  static constexpr float faceMatchScore = 0.36f;
  double scanTimeout = 60.0;  // seconds
  // Seconds: the longest wait for data of a request. Services read it when
  // they are made. Zero, negative or not-a-number values are refused with a
  // warning in the log, and the previous value stays.
  [[nodiscard]] double networkTimeout() const { return networkTimeout_; }
  void setNetworkTimeout(double seconds);
  // Keys the HMAC of the "/GetKey" request. No built-in value: the host sets
  // it before the first flow. Never logged, shown or written anywhere.
  std::string keyExchangeKey;

  // The host's logging threshold; setting it also sets the logger's at once.
  [[nodiscard]] LogLevel logLevel() const { return logLevel_; }
  void setLogLevel(LogLevel level);
  [[nodiscard]] LogLevel loggerLevel() const { return logLevel_; }
  void setLoggerLevel(LogLevel level) { setLogLevel(level); }

  // Puts every setting back to its initial value (for tests and host resets).
  void resetToDefaults();

 private:
  ArdenlumeConfigurationManager() = default;
  LogLevel logLevel_ = LogLevel::release;
  double networkTimeout_ = 60.0;
};

// The settings object (the same one as ArdenlumeConfigurationManager::shared()).
inline ArdenlumeConfigurationManager& ArdenlumeConfiguration() { return ArdenlumeConfigurationManager::shared(); }

}  // namespace ardenlume
