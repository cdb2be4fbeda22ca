/*
 * Recognises a few issuing states and builds a user ID from a document's fields. sharedUniqueID()
 * starts from userIDPrefix() and gives up with nullopt as soon as a part it needs is absent.
 */
#include "ardenlume/document_result_type.hpp"

#include "platform/date_format.hpp"
#include "public/text_case.hpp"

namespace ardenlume {

bool DocumentResultType::isQatar() const {
  // Matches the country's name as well as its code, in any letter case.
  return issuingState && (text::lower(*issuingState) == "qatar" || text::upper(*issuingState) == "QAT");
}

bool DocumentResultType::isUAE() const { return issuingState && text::upper(*issuingState) == "ARE"; }

bool DocumentResultType::isFrench() const { return issuingState && text::upper(*issuingState) == "FRA"; }

std::optional<std::string> DocumentResultType::userIDPrefix() const {
  if (isQatar()) return std::string("QID_");
  if (!documentType) return std::nullopt;
  return *documentType + "_";
}

std::optional<std::string> DocumentResultType::sharedUniqueID() const {
  auto prefix = userIDPrefix();
  if (!prefix) return std::nullopt;
  const bool kuwaiti = issuingState && text::upper(*issuingState) == "KWT";
  const auto& number = kuwaiti ? optionalField1 : documentNumber;
  // Both dates are required for Qatari documents too, although their ID leaves them out.
  if (!number || !dateOfBirth || !dateOfExpiry) return std::nullopt;
  if (isQatar()) return *prefix + *number;
  // Type "P", number "A123", birth on 1 February 1985 and expiry on 3 March 2030 give
  // "P_A123_850201_300303".
  return *prefix + *number + "_" + platform::formatDate(*dateOfBirth, "yyMMdd") + "_" +
         platform::formatDate(*dateOfExpiry, "yyMMdd");
}

}  // namespace ardenlume
