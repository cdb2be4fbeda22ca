/*
 * Sorts a country text into Qatar, another country or none, comparing a lower-cased copy so that
 * "QAT" and "qat" land alike.
 */
#include "idcard/country_class.hpp"

#include "public/text_case.hpp"

namespace ardenlume {

CountryClass countryClass(const std::optional<std::string>& country) {
  if (!country) return CountryClass::none;
  const auto lowered = text::lower(*country);
  if (lowered.empty() || lowered == "unknown") return CountryClass::none;
  if (lowered == "qat" || lowered == "qatar") return CountryClass::qatar;
  return CountryClass::other;
}

}  // namespace ardenlume
