/*
 * Converts the kit's enums to strings and back. documentCodeFromType() judges a document type by
 * its first character alone, while fromRawValue() accepts only the exact string that rawValue()
 * produces. The two spellings of a raw value must therefore change together, or a stored value is
 * no longer read back.
 */
#include "ardenlume/enums.hpp"

#include "public/text_case.hpp"

namespace ardenlume {

std::optional<std::string> value(DocumentCode code) {
  switch (code) {
    case DocumentCode::visa: return "Visa";
    case DocumentCode::passport: return "Passport";
    case DocumentCode::id: return "ID";
    case DocumentCode::undefined: return "Unknown";
  }
  return std::nullopt;
}

DocumentCode documentCodeFromType(const std::optional<std::string>& documentType) {
  if (!documentType) return DocumentCode::undefined;
  // Capitalizing first lets "passport" and "PASSPORT" both match "P". Splitting by grapheme keeps
  // a letter and its combining accent together, so an accented P does not match.
  const auto characters = text::graphemes(text::capitalized(*documentType));
  // Covers an empty type, and also the case where graphemes() has no break iterator to work with.
  if (characters.empty()) return DocumentCode::undefined;
  const std::string& first = characters.front();
  if (first == "V") return DocumentCode::visa;
  if (first == "P") return DocumentCode::passport;
  if (first == "I") return DocumentCode::id;
  return DocumentCode::undefined;
}

std::string rawValue(OrvMatcherAlgorithm) { return "ACF"; }
std::string rawValue(LogicalExtractor) { return "Orvextractor_000"; }
std::string rawValue(LogicalMatcher) { return "Orvmatcher_000"; }
std::string rawValue(OrvGallery) { return "GM1"; }

template <>
std::optional<OrvMatcherAlgorithm> fromRawValue<OrvMatcherAlgorithm>(const std::string& raw) {
  // The comparison is case-sensitive: "acf" gives nullopt.
  if (raw == "ACF") return OrvMatcherAlgorithm::acf;
  return std::nullopt;
}
template <>
std::optional<LogicalExtractor> fromRawValue<LogicalExtractor>(const std::string& raw) {
  if (raw == "Orvextractor_000") return LogicalExtractor::extractor000;
  return std::nullopt;
}
template <>
std::optional<LogicalMatcher> fromRawValue<LogicalMatcher>(const std::string& raw) {
  if (raw == "Orvmatcher_000") return LogicalMatcher::matcher000;
  return std::nullopt;
}
template <>
std::optional<OrvGallery> fromRawValue<OrvGallery>(const std::string& raw) {
  if (raw == "GM1") return OrvGallery::gallery1;
  return std::nullopt;
}

}  // namespace ardenlume
