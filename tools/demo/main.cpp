// The example host: prints the kit version and its settings.

#include <iostream>
#include <nlohmann/json.hpp>

#include "ardenlume/ardenlume.hpp"

int main() {
  using namespace ardenlume;
  const auto& settings = ArdenlumeConfiguration();
  nlohmann::ordered_json out;
  out["version"] = ardenlumeVersion;
  out["settings"] = {
      {"showLogo", settings.showLogo},
      {"showGuidelines", settings.showGuidelines},
      {"logLevel", static_cast<int>(settings.logLevel())},
      {"scanTimeout", settings.scanTimeout},
      {"networkTimeout", settings.networkTimeout},
      {"dismissButtonTitle", settings.dismissButtonTitle ? nlohmann::json(*settings.dismissButtonTitle) : nlohmann::json()},
      {"keyExchangeKeySet", !settings.keyExchangeKey.empty()},
  };
  std::cout << out.dump(2) << "\n";
  return 0;
}
