/*
 * Turns document results into ordered JSON by passing each field through an overloaded value(),
 * which gives a missing field an explicit null instead of dropping its key. The three toJson
 * functions assemble the objects from shared helpers, so that common fields have the same names
 * and order everywhere. An electronic result nests the full forgery result of the chip, whereas an
 * optical one nests just its scores. The passive authentication verdict is worked out here from
 * the chip check and the hash matches.
 */
#include "optical_result_json.hpp"

#include "platform/date_format.hpp"

namespace ardenlume::demo {
namespace {

using Json = nlohmann::ordered_json;

// New overloads belong above the optional template: for a type such as double, its call finds only
// those declared before it.
Json value(const std::string& text) { return text; }

Json value(const Date& date) { return platform::formatDate(date, "yyyy-MM-dd"); }

Json value(double number) { return number; }

Json value(const platform::ImagePtr& image) {
  if (!image) return nullptr;
  return {{"width", image->width()}, {"height", image->height()}};
}

// Null entries are kept as null, so positions match the list, and an empty list prints as [].
Json value(const ImageList& images) {
  auto out = Json::array();
  for (const auto& image : images) out.push_back(value(image));
  return out;
}

// Anything missing prints as null.
template <typename T>
Json value(const std::optional<T>& field) {
  return field ? value(*field) : Json();
}

// The fields both results carry, in the order both print them.
void putNames(Json& out, const DocumentResultType& r) {
  out["documentType"] = value(r.documentType);
  out["documentNumber"] = value(r.documentNumber);
  out["givenNames"] = value(r.givenNames);
  out["surname"] = value(r.surname);
}

// Separate from putNames because the optical result prints its full names between the two groups.
void putParticulars(Json& out, const DocumentResultType& r) {
  out["gender"] = value(r.gender);
  out["dateOfBirth"] = value(r.dateOfBirth);
  out["dateOfExpiry"] = value(r.dateOfExpiry);
  out["nationality"] = value(r.nationality);
  out["issuingState"] = value(r.issuingState);
}

// The page's scores, as the optical and the merged forgery result both print them.
void putScores(Json& out, const ForgeryResults& r) {
  out["forgeryScore"] = value(r.forgeryScore);
  out["counterForgeryScore"] = value(r.counterForgeryScore);
  out["recaptureScore"] = value(r.recaptureScore);
}

}  // namespace

Json toJson(const ElectronicResult& r) {
  Json out;
  putNames(out, r);
  putParticulars(out, r);
  out["mrz"] = value(r.mrz);
  out["faceImage"] = value(r.faceImage);
  out["signatures"] = value(r.signatures);
  out["verification"] = r.forgeryResult ? toJson(*r.forgeryResult) : Json();
  return out;
}

Json toJson(const ForgeryResults& r) {
  Json out;
  out["chipCheckResult"] = value(r.chipCheckResult);
  putScores(out, r);
  out["isChipAuthenticated"] = r.isChipAuthenticated;
  out["isActiveAuthenticated"] = r.isActiveAuthenticated;
  if (r.hashVerifications) {
    Json hashes;
    // Keys are built from the group number, so 2 becomes "DG2". An empty map leaves `hashes` null.
    for (const auto& [group, match] : *r.hashVerifications) hashes["DG" + std::to_string(group)] = match;
    out["hashVerifications"] = hashes;
  } else {
    out["hashVerifications"] = nullptr;
  }
  out["mrzMatch"] = r.mrzMatch;
  // The signer is trusted by the server and every data group matches its hash.
  bool hashesMatch = r.hashVerifications && !r.hashVerifications->empty();
  // One mismatch makes the verdict false for good. An empty map has already started as false,
  // since it proves nothing.
  if (r.hashVerifications) {
    for (const auto& entry : *r.hashVerifications) hashesMatch = hashesMatch && entry.second;
  }
  // Null means that no hashes were compared. With "Verified" and groups {1: true, 2: false} the
  // result is "not passed"; with both true it is "passed".
  out["passiveAuthentication"] = !r.hashVerifications                                ? Json()
                                 : r.chipCheckResult == "Verified" && hashesMatch ? "passed"
                                                                                  : "not passed";
  return out;
}

Json toJson(const OpticalResult& r) {
  Json out;
  putNames(out, r);
  out["fullName"] = value(r.fullName);
  out["ararbicName"] = value(r.ararbicName);
  putParticulars(out, r);
  out["personalNumber"] = value(r.personalNumber);
  out["optionalField1"] = value(r.optionalField1);
  out["optionalField2"] = value(r.optionalField2);
  out["mrz"] = value(r.mrz);
  out["isEPassport"] = r.isEPassport;
  out["classificationCountry"] = value(r.classificationCountry);
  out["classificationScore"] = value(r.classificationScore);
  out["uniqueID"] = value(r.uniqueID());
  out["faceImage"] = value(r.faceImage);
  out["documentImage"] = value(r.documentImage);
  out["documentBackImage"] = value(r.documentBackImage);
  out["forgeryResult"] = nullptr;
  // The null set above becomes an object as soon as putScores assigns its first key.
  if (r.forgeryResult) putScores(out["forgeryResult"], *r.forgeryResult);
  return out;
}

}  // namespace ardenlume::demo
