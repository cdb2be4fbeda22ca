#pragma once
// The codes an issuing state or a nationality is written with in a zone:
// three-letter country codes, filled with '<' where shorter, and the few
// codes of organisations, special travel documents and testing.

#include <string_view>

namespace ardenlume::platform {

[[nodiscard]] bool isMrzStateCode(std::string_view code);

}  // namespace ardenlume::platform
