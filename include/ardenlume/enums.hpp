#pragma once
// The small public vocabularies of the kit.

#include <array>
#include <optional>
#include <string>

#include "ardenlume/export.hpp"

namespace ardenlume {

enum class ScannerSource { camera, gallery };
enum class IDScanFlow { singleSide, doubleSide };
enum class IDScanSides { front, back };
enum class IDScanningType { optical, chip };
enum class PassportScanningType { optical, electronic, automatic, chip };  // `auto` is a C++ keyword
enum class PassportScanningOpticalData { mrz, barcode };
enum class MatcherInputMediaType { video, photo };

enum class DocumentCode { visa, passport, id, undefined };
inline constexpr std::array<DocumentCode, 4> kAllDocumentCodes = {
    DocumentCode::visa, DocumentCode::passport, DocumentCode::id, DocumentCode::undefined};
// "Visa", "Passport", "ID", "Unknown".
[[nodiscard]] ARDENLUME_EXPORT std::optional<std::string> value(DocumentCode code);
// The kind of document a type text names by its first letter (V, P, I, any case).
[[nodiscard]] ARDENLUME_EXPORT DocumentCode documentCodeFromType(const std::optional<std::string>& documentType);

// Text-valued vocabularies of the face-matching service family.
enum class OrvMatcherAlgorithm { acf };
enum class LogicalExtractor { extractor000 };
enum class LogicalMatcher { matcher000 };
enum class OrvGallery { gallery1 };

[[nodiscard]] ARDENLUME_EXPORT std::string rawValue(OrvMatcherAlgorithm v);
[[nodiscard]] ARDENLUME_EXPORT std::string rawValue(LogicalExtractor v);
[[nodiscard]] ARDENLUME_EXPORT std::string rawValue(LogicalMatcher v);
[[nodiscard]] ARDENLUME_EXPORT std::string rawValue(OrvGallery v);
// Exact, case-sensitive construction from the raw value.
template <typename E>
[[nodiscard]] std::optional<E> fromRawValue(const std::string& raw);
template <> ARDENLUME_EXPORT std::optional<OrvMatcherAlgorithm> fromRawValue<OrvMatcherAlgorithm>(const std::string& raw);
template <> ARDENLUME_EXPORT std::optional<LogicalExtractor> fromRawValue<LogicalExtractor>(const std::string& raw);
template <> ARDENLUME_EXPORT std::optional<LogicalMatcher> fromRawValue<LogicalMatcher>(const std::string& raw);
template <> ARDENLUME_EXPORT std::optional<OrvGallery> fromRawValue<OrvGallery>(const std::string& raw);

}  // namespace ardenlume
