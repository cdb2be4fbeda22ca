// The public results of a chip read: the electronic result with its
// authenticity outcome.

#include "logging/log.hpp"
#include "network/value_helpers.hpp"
#include "passport/data_group_11.hpp"
#include "passport/data_group_12.hpp"
#include "passport/nfc_passport_model.hpp"
#include "passport/reader_data_groups.hpp"

namespace ardenlume {
namespace {

// Gives "[a, b]", or "[]" for an empty list.
std::string idListText(const std::vector<DataGroupId>& ids) {
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? ", " : "") + name(ids[i]);
  return text + "]";
}

// A missing DG1 prints "nil", while a DG1 without elements prints "[]".
std::string elementMapText(const std::shared_ptr<DataGroup1>& dg1) {
  if (!dg1) return "nil";
  std::string text = "[";
  // A length above 1 means something already follows the opening bracket, so a separator is due.
  for (const auto& [tag, value] : dg1->elements) text += (text.size() > 1 ? ", " : "") + tag + ": " + value;
  return text + "]";
}

// Maps the status to the number stored in the public result: 1 for success, 0 for not done and -1
// for failed.
std::int64_t statusValue(PassportAuthenticationStatus status) {
  switch (status) {
    case PassportAuthenticationStatus::notDone: return 0;
    case PassportAuthenticationStatus::success: return 1;
    case PassportAuthenticationStatus::failed: return -1;
  }
  // Reached just for a value outside the enumerators; it then counts as not done.
  return 0;
}

// Wraps a single value as a one-element list. An absent value stays absent instead of becoming an
// empty list, so the two remain distinguishable.
template <typename T>
std::optional<std::vector<T>> listOf(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return std::vector<T>{*value};
}

}  // namespace

// Copies the model's values into a fresh result on each call. Fields whose data group is missing
// keep the defaults of ElectronicResult.
std::shared_ptr<ElectronicResult> NFCPassportModel::electronicResult() const {
  auto result = std::make_shared<ElectronicResult>();
  const auto dg1 = dataGroup<DataGroup1>(DataGroupId::DG1);
  Log::log(LogLevel::verbose, [&] { return "Available Data Groups: " + idListText(dataGroupsAvailable); });
  Log::log(LogLevel::verbose, [&] { return "Available elements in DG1: " + elementMapText(dg1); });

  result->documentNumber = documentNumber();
  result->documentType = documentType();
  result->issuingState = issuingAuthority();
  // Both dates use a two-digit year, so 300115 means year 30, January 15; the format itself does
  // not settle the century.
  result->dateOfExpiry = dateFromString(documentExpiryDate(), "yyMMdd");
  result->dateOfBirth = dateFromString(dateOfBirth(), "yyMMdd");
  result->gender = gender();
  result->nationality = nationality();
  result->surname = lastName();
  result->givenNames = firstName();
  // Fetched once and used twice, so faceImage and the faces list refer to the same image.
  const auto face = chipFaceImage();
  result->faceImage = face;
  if (auto signature = chipSignatureImage()) result->signatures = ImageList{signature};
  if (face) result->faces = ImageList{face};
  result->personalNumber = personalNumber();

  if (const auto dg11 = dataGroup<DataGroup11>(DataGroupId::DG11)) {
    result->extraFullName = dg11->fullName;
    result->extraPersonalNumber = dg11->personalNumber;
    result->extraFullDateOfBirth = dg11->dateOfBirth;
    result->extraProfession = dg11->profession;
    result->extraTitle = dg11->title;
    result->extraPersonalSummary = dg11->personalSummary;
    // The whole text of the element becomes one entry; it is not split into separate numbers.
    result->extraTdNumbers = listOf(dg11->tdNumbers);
    result->extraProofOfCitizenship = listOf(dg11->proofOfCitizenship);
    result->extraCustodyInformation = dg11->custodyInfo;
  }
  // These three come from the model's own accessors and stand outside the DG11 block, so they are
  // set whether or not dg11 was found there.
  result->extraPlaceOfBirth = listOf(placeOfBirth());
  result->extraPermanentAddress = listOf(residenceAddress());
  result->extraTelephone = phoneNumber();

  if (const auto dg12 = dataGroup<DataGroup12>(DataGroupId::DG12)) {
    // Kept as the text that DG12 produced, unlike the expiry and birth dates above, which are
    // parsed.
    result->dateOfIssue = dg12->dateOfIssue;
    result->issuingAuthority = dg12->issuingAuthority;
    result->endorsementsAndObservations = dg12->endorsementsOrObservations;
    result->taxOrExitRequirements = dg12->taxOrExitRequirements;
    result->imageOfFront = dg12->frontImage;
    result->imageOfRear = dg12->rearImage;
    result->dateAndTimeOfPersonalization = dg12->personalizationTime;
    result->personalizationSystemSerialNumber = dg12->personalizationDeviceSerialNr;
  }
  result->mrz = mrzLineLayout(passportMRZ());
  result->forgeryResult = forgeryResults();

  // Each field parses DG13 afresh, as a country parser is cheap and stateless.
  if (auto arabic = dg13ArabicData()) result->dg13Contents = arabic->contentText();
  // The name is itself optional: the Qatar parser leaves it unset when no usable FU_NAME_AR record
  // was found, even though the dump exists.
  if (auto arabic = dg13ArabicData()) result->arabicName = arabic->arabicNameText();
  return result;
}

// Gathers the outcomes of the authenticity checks already held by the model; it runs no check
// itself.
std::shared_ptr<ForgeryResults> NFCPassportModel::forgeryResults() const {
  auto forgery = std::make_shared<ForgeryResults>();
  // Placeholder until the server has checked the signing certificate.
  forgery->chipCheckResult = "some";
  // The two numbers use different scales. Here -1 is a failed check and 0 one not done, whereas in
  // the next field -1 means there is no usable key and 0 that the check has not passed.
  forgery->isChipAuthenticated = statusValue(chipAuthenticationStatus);
  forgery->isActiveAuthenticated = activeAuthenticationResult();
  auto hashes = hashVerifications();
  // With no hashes the field keeps its default, so an empty map is never stored.
  if (!hashes.empty()) forgery->hashVerifications = std::move(hashes);
  return forgery;
}

// Looks for a key before the flag: without DG15, or with neither an RSA nor an EC key in it, the
// answer is -1 whatever the flag says. A 0 does not tell a failed check from one that never ran.
std::int64_t NFCPassportModel::activeAuthenticationResult() const {
  const auto dg15 = dataGroup<DataGroup15>(DataGroupId::DG15);
  if (!dg15 || (!dg15->hasRsaKey() && !dg15->hasEcKey())) return -1;
  return activeAuthenticationPassed ? 1 : 0;
}

// Reports for each hashed data group whether its hash matched, keyed by the group's enum number.
std::map<int, bool> NFCPassportModel::hashVerifications() const {
  std::map<int, bool> verifications;
  for (const auto& [id, hash] : dataGroupHashes) {
    const int raw = static_cast<int>(id);
    // Numbers 1 to 16 are kept and others share key 0, so 16 stays 16 and 17 becomes 0. If several
    // fall on 0, the last one visited wins.
    verifications[raw >= 1 && raw <= 16 ? raw : 0] = hash.match;
  }
  return verifications;
}

}  // namespace ardenlume
