#pragma once
// The public BSI and ETSI eMRTD reference chips in the shared test data.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ardenlume::testing {

// ../shared/testdata/emrtd when it holds the sets, else empty.
[[nodiscard]] std::filesystem::path emrtdReferenceDirectory();
// A file of the sets by its path below emrtd/ ("bsi/DG1.bin"); empty when unreadable.
[[nodiscard]] std::vector<std::uint8_t> readEmrtdReferenceFile(const std::string& relative);

inline constexpr const char* kEmrtdReferenceMissing =
    "eMRTD reference sets not found under ../shared/testdata/emrtd; nothing to check";

}  // namespace ardenlume::testing
