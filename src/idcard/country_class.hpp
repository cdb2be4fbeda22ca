#pragma once
// How the ID-card flow routes a side by the country the server classified.

#include <optional>
#include <string>

namespace ardenlume {

enum class CountryClass { qatar, other, none };

// "qat"/"qatar" in any letter case are Qatar; nothing, "" and "unknown" are
// no country; anything else is another country.
[[nodiscard]] CountryClass countryClass(const std::optional<std::string>& country);

}  // namespace ardenlume
